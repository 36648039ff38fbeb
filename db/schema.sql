-- toxbase schema. One source for every database: it is written for SQLite and
-- dbsetup::renderSchema() maps the few type words that differ (DATETIME,
-- DOUBLE, VARCHAR(n), the generated key) for other servers. Keep to those
-- words, keep names bare (no quotes) and end every statement with a semicolon.
--
-- Short texts (names, numbers, units, notes) are VARCHAR(255), long ones TEXT.
-- SQLite keeps both alike and enforces no length, but its ODBC driver reports
-- the declared size, and Qt allocates and clears a buffer of that size for
-- every value it fetches: TEXT is reported huge, which halves fetch speed.
-- PostgreSQL gets text for both, so no length limit appears there either.
--
-- Names, including their odd spellings, are the ones the existing queries,
-- reports and forms of the toxicology desk use: do not "correct" them.
-- On SQLite dates are stored as text 'yyyy-MM-dd HH:mm:ss' so that comparing
-- text compares time; PostgreSQL stores them as timestamps.

-- Diagnoses (classes of toxic effect).
CREATE TABLE diagnoz (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Название VARCHAR(255)
);

-- Poisoning cases, the register itself.
CREATE TABLE T (
    Код_записи INTEGER PRIMARY KEY AUTOINCREMENT,
    Код_болезни INTEGER,
    №_извещения VARCHAR(255),
    часть VARCHAR(255),
    дата_документа DATETIME,
    дата_отравления DATETIME,
    дата_поступления DATETIME,
    диагноз VARCHAR(255),
    обстоятельства_отравления TEXT,
    вх_номер VARCHAR(255),
    ФИО_больного VARCHAR(255),
    адрес_части VARCHAR(255),
    исх_номер VARCHAR(255)
);

-- Institutions and units that acts are drawn up for.
CREATE TABLE adres (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Лечебное_учреждение VARCHAR(255)
);

CREATE TABLE акты (
    Код_записи INTEGER PRIMARY KEY AUTOINCREMENT,
    Код_части INTEGER,
    содержание_акта TEXT,
    часть VARCHAR(255),
    примечание VARCHAR(255),
    дата DATETIME,
    Код_документа INTEGER
);

-- Kinds of document an act can be.
CREATE TABLE название_документа (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Название_документа VARCHAR(255)
);

-- Air laboratory: checks against maximum permissible concentrations.
CREATE TABLE PDK (
    Код_записи INTEGER PRIMARY KEY AUTOINCREMENT,
    Код INTEGER,
    Заключение TEXT,
    Лечебное_учреждение VARCHAR(255),
    Дата DATETIME,
    Цель_отбора_проб VARCHAR(255),
    Сведения_госпроверки VARCHAR(255),
    Источники_загрязнений VARCHAR(255),
    ФИО_присутствующего VARCHAR(255),
    ФИО_проводившего VARCHAR(255),
    Количество_иссл_метеоролог INTEGER,
    Неудолетворительных_метео INTEGER,
    Количество_ПДК INTEGER,
    Неудолетворительных_ПДК INTEGER,
    проб_хлор INTEGER,
    проб_хлор_отриц INTEGER,
    проб_формальдегит INTEGER,
    проб_формальдегит_отр INTEGER,
    проб_фенол INTEGER,
    проб_фенол_отр INTEGER,
    проб_уксусная INTEGER,
    проб_уксусная_отр INTEGER,
    проб_тоулол INTEGER,
    проб_тоулол_отр INTEGER,
    проб_свинец INTEGER,
    проб_свинец_отр INTEGER,
    проб_азотная INTEGER,
    проб_азотная_отр INTEGER
);

-- Warehouse: material items and their movements.
CREATE TABLE матсредства (
    Код INTEGER PRIMARY KEY AUTOINCREMENT,
    Наименование_мат_средств VARCHAR(255),
    Всего_имеется DOUBLE,
    Цена_единицы DOUBLE,
    Ед_измерения VARCHAR(255),
    Максимальный_нормт_запас DOUBLE,
    МинимальныйМаксимальный_нормт_запас DOUBLE,
    Примечание VARCHAR(255)
);

CREATE TABLE склад (
    Код_записи INTEGER PRIMARY KEY AUTOINCREMENT,
    Код_наименования_матсредств INTEGER,
    Дата_записи DATETIME,
    Наименование_документа VARCHAR(255),
    Номер_документа VARCHAR(255),
    Дата_документа DATETIME,
    Поставщик_или_получатель VARCHAR(255),
    Прибыло DOUBLE,
    Убыло DOUBLE,
    из_них_1_категория DOUBLE,
    из_них_2_категория DOUBLE,
    из_них_3_категория DOUBLE,
    из_них_4_категория DOUBLE,
    из_них_5_категория DOUBLE,
    Единица_измерения VARCHAR(255),
    Цена_за_единицу DOUBLE,
    Код_номенкулатуры VARCHAR(255),
    Примечание VARCHAR(255)
);

-- Lookups follow these links; the register filters and sorts by poisoning
-- date. The date's index carries the diagnosis too, so that cases counted per
-- day and diagnosis are read from the index alone.
CREATE INDEX t_kod_bolezni ON T (Код_болезни);
CREATE INDEX t_data_otravleniya ON T (дата_отравления, Код_болезни);
CREATE INDEX akty_kod_chasti ON акты (Код_части);
CREATE INDEX akty_kod_dokumenta ON акты (Код_документа);
CREATE INDEX pdk_kod ON PDK (Код);
CREATE INDEX sklad_kod_matsredstv ON склад (Код_наименования_матсредств);

-- Other desks' changes: PostgreSQL tells every listening desk of each
-- transaction that changed the register, on the channel toxbase_changes,
-- as "<table> <backend pid>" (the sender's pid, so that a desk knows its
-- own). Lines marked "--postgresql " are statements for PostgreSQL only,
-- comments for SQLite. The body is quoted with '' rather than $$: the
-- script is split at semicolons outside quotes.
--postgresql CREATE OR REPLACE FUNCTION toxbase_notify_change() RETURNS trigger LANGUAGE plpgsql AS '
--postgresql BEGIN
--postgresql     PERFORM pg_notify(''toxbase_changes'', TG_TABLE_NAME || '' '' || pg_backend_pid());
--postgresql     RETURN NULL;
--postgresql END';
--postgresql CREATE TRIGGER t_notify_change AFTER INSERT OR UPDATE OR DELETE ON T
--postgresql     FOR EACH ROW EXECUTE FUNCTION toxbase_notify_change();
