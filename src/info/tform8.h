#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

// "О авторе": the version line and the project's contact details beside its
// picture.
class TForm8 : public QWidget
{
    Q_OBJECT
  public:
    explicit TForm8(QWidget *parent = nullptr);

    // The window's picture, 100 x 100 pixels; the picture area is smaller and
    // shows it unscaled from its top left corner.
    static QImage picture();
    static constexpr QSize PictureAreaSize{97, 97};

    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2, *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
};
