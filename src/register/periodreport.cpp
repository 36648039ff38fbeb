#include "periodreport.h"

using report::mm;

namespace
{

report::ReportItem text(const char *name, const QString &content, double left, double top)
{
    report::ReportItem item;
    item.name = QString::fromLatin1(name);
    item.kind = report::ItemKind::Text;
    item.text = content;
    item.left = mm(left);
    item.top = mm(top);
    return item;
}

report::ReportItem field(const char *name, const QString &fieldName, double left, double top)
{
    report::ReportItem item = text(name, fieldName, left, top);
    item.kind = report::ItemKind::Field;
    return item;
}

report::ReportBand band(const char *name, report::BandKind kind, std::vector<report::ReportItem> items)
{
    report::ReportBand b;
    b.name = QString::fromLatin1(name);
    b.kind = kind;
    b.height = mm(10.58);
    b.colour = Qt::white;
    b.items = std::move(items);
    return b;
}

} // namespace

report::ReportDefinition periodReportDefinition()
{
    report::ReportDefinition def;
    def.page.paperWidth = 2159; // Letter
    def.page.paperHeight = 2794;
    def.page.orientation = report::Orientation::Portrait;
    def.page.marginTop = def.page.marginBottom = def.page.marginLeft = def.page.marginRight = 100;
    def.page.copies = 1;
    def.font = report::ReportFont{QStringLiteral("Arial"), 10, false, false, Qt::black};
    def.printIfEmpty = true;

    report::ReportItem count = text("QRSysData2", QString(), 188.38, 4.23);
    count.kind = report::ItemKind::DetailCount;
    def.bands.push_back(band("QRBand1", report::BandKind::Title,
                             {text("QRLabel1", QStringLiteral("ОТЧЁТ По отравлениям"), 80.43, 4.23),
                              text("QRLabel5", QStringLiteral("Число записей-"), 162.98, 4.23), count}));
    def.bands.push_back(band("QRBand2", report::BandKind::ColumnHeader,
                             {text("QRLabel2", QStringLiteral("Дата"), 21.17, 4.23),
                              text("QRLabel3", QStringLiteral("Часть"), 55.03, 4.23),
                              text("QRLabel4", QStringLiteral("диагноз"), 95.25, 4.23)}));
    def.bands.push_back(band("QRBand3", report::BandKind::Detail,
                             {field("QRDBText1", QStringLiteral("дата_отравления"), 21.17, 2.12),
                              field("QRDBText2", QStringLiteral("часть"), 55.03, 2.12),
                              field("QRDBText3", QStringLiteral("диагноз"), 95.25, 2.12)}));

    report::ReportItem now = text("QRSysData1", QString(), 31.75, 14.82);
    now.kind = report::ItemKind::DateTime;
    now.omitMidnightTime = true;
    def.pageItems.push_back(now);
    return def;
}
