-- toxbase schema. One source for every database: it is written for SQLite and
-- dbsetup::renderSchema() maps the few type words that differ (DATETIME,
-- DOUBLE, VARCHAR(n), the generated key) for other servers. Keep to those
-- words, keep names bare (no quotes) and end every statement with a semicolon.
-- Code for one server only stands between "-- begin sqlite" and "-- end
-- sqlite", or inside a comment from "/* begin postgresql" to "end
-- postgresql */", which renderSchema() opens for PostgreSQL.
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
-- The journal of changes: one row per field a statement inserted, changed or
-- deleted, written by the database itself (the triggers below), so that
-- changes made outside the program's windows are in it too. Values are kept
-- as text; the user is the session's role on PostgreSQL and the system
-- account of the program that wrote on SQLite (toxbase_user(), from the
-- tbunicode extension every data source loads).
-- Its key needs no AUTOINCREMENT on SQLite, whose plain row key grows as
-- well while no row is deleted, and saves a write of its counter per row.
-- Entries are found by row (a record's history); a period is read in the
-- key's order, which is the order of time.
-- begin sqlite
CREATE TABLE журнал_изменений (
    Код_записи INTEGER PRIMARY KEY,
    таблица VARCHAR(255),
    ключ INTEGER,
    поле VARCHAR(255),
    старое_значение TEXT,
    новое_значение TEXT,
    пользователь VARCHAR(255),
    время DATETIME
);
-- end sqlite
/* begin postgresql
CREATE TABLE журнал_изменений (
    Код_записи INTEGER PRIMARY KEY AUTOINCREMENT,
    таблица VARCHAR(255),
    ключ INTEGER,
    поле VARCHAR(255),
    старое_значение TEXT,
    новое_значение TEXT,
    пользователь VARCHAR(255),
    время DATETIME
);
end postgresql */
CREATE INDEX zhurnal_zapis ON журнал_изменений (таблица, ключ);

-- begin sqlite
-- A row for each field whose value differs. A change has a trigger per
-- field: SQLite builds, with each UPDATE statement, only those of the
-- fields it sets. They stand in the reverse order of the fields, as SQLite
-- runs the one made last first.
CREATE TRIGGER jr_diagnoz_insert AFTER INSERT ON diagnoz BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'diagnoz', NEW.ID, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'ID' AS поле, NULL AS было, NEW.ID AS стало WHERE NEW.ID IS NOT NULL
        UNION ALL SELECT 'Название', NULL, NEW.Название WHERE NEW.Название IS NOT NULL
    );
END;
CREATE TRIGGER jr_diagnoz_update_Название AFTER UPDATE OF Название ON diagnoz WHEN OLD.Название IS NOT NEW.Название BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('diagnoz', NEW.ID, 'Название', OLD.Название, NEW.Название, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_diagnoz_delete AFTER DELETE ON diagnoz BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'diagnoz', OLD.ID, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'ID' AS поле, OLD.ID AS было, NULL AS стало WHERE OLD.ID IS NOT NULL
        UNION ALL SELECT 'Название', OLD.Название, NULL WHERE OLD.Название IS NOT NULL
    );
END;
CREATE TRIGGER jr_T_insert AFTER INSERT ON T BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'T', NEW.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, NULL AS было, NEW.Код_записи AS стало WHERE NEW.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код_болезни', NULL, NEW.Код_болезни WHERE NEW.Код_болезни IS NOT NULL
        UNION ALL SELECT '№_извещения', NULL, NEW.№_извещения WHERE NEW.№_извещения IS NOT NULL
        UNION ALL SELECT 'часть', NULL, NEW.часть WHERE NEW.часть IS NOT NULL
        UNION ALL SELECT 'дата_документа', NULL, NEW.дата_документа WHERE NEW.дата_документа IS NOT NULL
        UNION ALL SELECT 'дата_отравления', NULL, NEW.дата_отравления WHERE NEW.дата_отравления IS NOT NULL
        UNION ALL SELECT 'дата_поступления', NULL, NEW.дата_поступления WHERE NEW.дата_поступления IS NOT NULL
        UNION ALL SELECT 'диагноз', NULL, NEW.диагноз WHERE NEW.диагноз IS NOT NULL
        UNION ALL SELECT 'обстоятельства_отравления', NULL, NEW.обстоятельства_отравления WHERE NEW.обстоятельства_отравления IS NOT NULL
        UNION ALL SELECT 'вх_номер', NULL, NEW.вх_номер WHERE NEW.вх_номер IS NOT NULL
        UNION ALL SELECT 'ФИО_больного', NULL, NEW.ФИО_больного WHERE NEW.ФИО_больного IS NOT NULL
        UNION ALL SELECT 'адрес_части', NULL, NEW.адрес_части WHERE NEW.адрес_части IS NOT NULL
        UNION ALL SELECT 'исх_номер', NULL, NEW.исх_номер WHERE NEW.исх_номер IS NOT NULL
    );
END;
CREATE TRIGGER jr_T_update_исх_номер AFTER UPDATE OF исх_номер ON T WHEN OLD.исх_номер IS NOT NEW.исх_номер BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'исх_номер', OLD.исх_номер, NEW.исх_номер, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_адрес_части AFTER UPDATE OF адрес_части ON T WHEN OLD.адрес_части IS NOT NEW.адрес_части BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'адрес_части', OLD.адрес_части, NEW.адрес_части, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_ФИО_больного AFTER UPDATE OF ФИО_больного ON T WHEN OLD.ФИО_больного IS NOT NEW.ФИО_больного BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'ФИО_больного', OLD.ФИО_больного, NEW.ФИО_больного, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_вх_номер AFTER UPDATE OF вх_номер ON T WHEN OLD.вх_номер IS NOT NEW.вх_номер BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'вх_номер', OLD.вх_номер, NEW.вх_номер, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_обстоятельства_отравления AFTER UPDATE OF обстоятельства_отравления ON T WHEN OLD.обстоятельства_отравления IS NOT NEW.обстоятельства_отравления BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'обстоятельства_отравления', OLD.обстоятельства_отравления, NEW.обстоятельства_отравления, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_диагноз AFTER UPDATE OF диагноз ON T WHEN OLD.диагноз IS NOT NEW.диагноз BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'диагноз', OLD.диагноз, NEW.диагноз, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_дата_поступления AFTER UPDATE OF дата_поступления ON T WHEN OLD.дата_поступления IS NOT NEW.дата_поступления BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'дата_поступления', OLD.дата_поступления, NEW.дата_поступления, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_дата_отравления AFTER UPDATE OF дата_отравления ON T WHEN OLD.дата_отравления IS NOT NEW.дата_отравления BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'дата_отравления', OLD.дата_отравления, NEW.дата_отравления, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_дата_документа AFTER UPDATE OF дата_документа ON T WHEN OLD.дата_документа IS NOT NEW.дата_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'дата_документа', OLD.дата_документа, NEW.дата_документа, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_часть AFTER UPDATE OF часть ON T WHEN OLD.часть IS NOT NEW.часть BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'часть', OLD.часть, NEW.часть, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_№_извещения AFTER UPDATE OF №_извещения ON T WHEN OLD.№_извещения IS NOT NEW.№_извещения BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, '№_извещения', OLD.№_извещения, NEW.№_извещения, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_update_Код_болезни AFTER UPDATE OF Код_болезни ON T WHEN OLD.Код_болезни IS NOT NEW.Код_болезни BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('T', NEW.Код_записи, 'Код_болезни', OLD.Код_болезни, NEW.Код_болезни, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_T_delete AFTER DELETE ON T BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'T', OLD.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, OLD.Код_записи AS было, NULL AS стало WHERE OLD.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код_болезни', OLD.Код_болезни, NULL WHERE OLD.Код_болезни IS NOT NULL
        UNION ALL SELECT '№_извещения', OLD.№_извещения, NULL WHERE OLD.№_извещения IS NOT NULL
        UNION ALL SELECT 'часть', OLD.часть, NULL WHERE OLD.часть IS NOT NULL
        UNION ALL SELECT 'дата_документа', OLD.дата_документа, NULL WHERE OLD.дата_документа IS NOT NULL
        UNION ALL SELECT 'дата_отравления', OLD.дата_отравления, NULL WHERE OLD.дата_отравления IS NOT NULL
        UNION ALL SELECT 'дата_поступления', OLD.дата_поступления, NULL WHERE OLD.дата_поступления IS NOT NULL
        UNION ALL SELECT 'диагноз', OLD.диагноз, NULL WHERE OLD.диагноз IS NOT NULL
        UNION ALL SELECT 'обстоятельства_отравления', OLD.обстоятельства_отравления, NULL WHERE OLD.обстоятельства_отравления IS NOT NULL
        UNION ALL SELECT 'вх_номер', OLD.вх_номер, NULL WHERE OLD.вх_номер IS NOT NULL
        UNION ALL SELECT 'ФИО_больного', OLD.ФИО_больного, NULL WHERE OLD.ФИО_больного IS NOT NULL
        UNION ALL SELECT 'адрес_части', OLD.адрес_части, NULL WHERE OLD.адрес_части IS NOT NULL
        UNION ALL SELECT 'исх_номер', OLD.исх_номер, NULL WHERE OLD.исх_номер IS NOT NULL
    );
END;
CREATE TRIGGER jr_adres_insert AFTER INSERT ON adres BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'adres', NEW.ID, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'ID' AS поле, NULL AS было, NEW.ID AS стало WHERE NEW.ID IS NOT NULL
        UNION ALL SELECT 'Лечебное_учреждение', NULL, NEW.Лечебное_учреждение WHERE NEW.Лечебное_учреждение IS NOT NULL
    );
END;
CREATE TRIGGER jr_adres_update_Лечебное_учреждение AFTER UPDATE OF Лечебное_учреждение ON adres WHEN OLD.Лечебное_учреждение IS NOT NEW.Лечебное_учреждение BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('adres', NEW.ID, 'Лечебное_учреждение', OLD.Лечебное_учреждение, NEW.Лечебное_учреждение, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_adres_delete AFTER DELETE ON adres BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'adres', OLD.ID, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'ID' AS поле, OLD.ID AS было, NULL AS стало WHERE OLD.ID IS NOT NULL
        UNION ALL SELECT 'Лечебное_учреждение', OLD.Лечебное_учреждение, NULL WHERE OLD.Лечебное_учреждение IS NOT NULL
    );
END;
CREATE TRIGGER jr_акты_insert AFTER INSERT ON акты BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'акты', NEW.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, NULL AS было, NEW.Код_записи AS стало WHERE NEW.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код_части', NULL, NEW.Код_части WHERE NEW.Код_части IS NOT NULL
        UNION ALL SELECT 'содержание_акта', NULL, NEW.содержание_акта WHERE NEW.содержание_акта IS NOT NULL
        UNION ALL SELECT 'часть', NULL, NEW.часть WHERE NEW.часть IS NOT NULL
        UNION ALL SELECT 'примечание', NULL, NEW.примечание WHERE NEW.примечание IS NOT NULL
        UNION ALL SELECT 'дата', NULL, NEW.дата WHERE NEW.дата IS NOT NULL
        UNION ALL SELECT 'Код_документа', NULL, NEW.Код_документа WHERE NEW.Код_документа IS NOT NULL
    );
END;
CREATE TRIGGER jr_акты_update_Код_документа AFTER UPDATE OF Код_документа ON акты WHEN OLD.Код_документа IS NOT NEW.Код_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('акты', NEW.Код_записи, 'Код_документа', OLD.Код_документа, NEW.Код_документа, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_акты_update_дата AFTER UPDATE OF дата ON акты WHEN OLD.дата IS NOT NEW.дата BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('акты', NEW.Код_записи, 'дата', OLD.дата, NEW.дата, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_акты_update_примечание AFTER UPDATE OF примечание ON акты WHEN OLD.примечание IS NOT NEW.примечание BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('акты', NEW.Код_записи, 'примечание', OLD.примечание, NEW.примечание, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_акты_update_часть AFTER UPDATE OF часть ON акты WHEN OLD.часть IS NOT NEW.часть BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('акты', NEW.Код_записи, 'часть', OLD.часть, NEW.часть, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_акты_update_содержание_акта AFTER UPDATE OF содержание_акта ON акты WHEN OLD.содержание_акта IS NOT NEW.содержание_акта BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('акты', NEW.Код_записи, 'содержание_акта', OLD.содержание_акта, NEW.содержание_акта, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_акты_update_Код_части AFTER UPDATE OF Код_части ON акты WHEN OLD.Код_части IS NOT NEW.Код_части BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('акты', NEW.Код_записи, 'Код_части', OLD.Код_части, NEW.Код_части, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_акты_delete AFTER DELETE ON акты BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'акты', OLD.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, OLD.Код_записи AS было, NULL AS стало WHERE OLD.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код_части', OLD.Код_части, NULL WHERE OLD.Код_части IS NOT NULL
        UNION ALL SELECT 'содержание_акта', OLD.содержание_акта, NULL WHERE OLD.содержание_акта IS NOT NULL
        UNION ALL SELECT 'часть', OLD.часть, NULL WHERE OLD.часть IS NOT NULL
        UNION ALL SELECT 'примечание', OLD.примечание, NULL WHERE OLD.примечание IS NOT NULL
        UNION ALL SELECT 'дата', OLD.дата, NULL WHERE OLD.дата IS NOT NULL
        UNION ALL SELECT 'Код_документа', OLD.Код_документа, NULL WHERE OLD.Код_документа IS NOT NULL
    );
END;
CREATE TRIGGER jr_название_документа_insert AFTER INSERT ON название_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'название_документа', NEW.ID, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'ID' AS поле, NULL AS было, NEW.ID AS стало WHERE NEW.ID IS NOT NULL
        UNION ALL SELECT 'Название_документа', NULL, NEW.Название_документа WHERE NEW.Название_документа IS NOT NULL
    );
END;
CREATE TRIGGER jr_название_документа_update_Название_документа AFTER UPDATE OF Название_документа ON название_документа WHEN OLD.Название_документа IS NOT NEW.Название_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('название_документа', NEW.ID, 'Название_документа', OLD.Название_документа, NEW.Название_документа, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_название_документа_delete AFTER DELETE ON название_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'название_документа', OLD.ID, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'ID' AS поле, OLD.ID AS было, NULL AS стало WHERE OLD.ID IS NOT NULL
        UNION ALL SELECT 'Название_документа', OLD.Название_документа, NULL WHERE OLD.Название_документа IS NOT NULL
    );
END;
CREATE TRIGGER jr_PDK_insert AFTER INSERT ON PDK BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'PDK', NEW.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, NULL AS было, NEW.Код_записи AS стало WHERE NEW.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код', NULL, NEW.Код WHERE NEW.Код IS NOT NULL
        UNION ALL SELECT 'Заключение', NULL, NEW.Заключение WHERE NEW.Заключение IS NOT NULL
        UNION ALL SELECT 'Лечебное_учреждение', NULL, NEW.Лечебное_учреждение WHERE NEW.Лечебное_учреждение IS NOT NULL
        UNION ALL SELECT 'Дата', NULL, NEW.Дата WHERE NEW.Дата IS NOT NULL
        UNION ALL SELECT 'Цель_отбора_проб', NULL, NEW.Цель_отбора_проб WHERE NEW.Цель_отбора_проб IS NOT NULL
        UNION ALL SELECT 'Сведения_госпроверки', NULL, NEW.Сведения_госпроверки WHERE NEW.Сведения_госпроверки IS NOT NULL
        UNION ALL SELECT 'Источники_загрязнений', NULL, NEW.Источники_загрязнений WHERE NEW.Источники_загрязнений IS NOT NULL
        UNION ALL SELECT 'ФИО_присутствующего', NULL, NEW.ФИО_присутствующего WHERE NEW.ФИО_присутствующего IS NOT NULL
        UNION ALL SELECT 'ФИО_проводившего', NULL, NEW.ФИО_проводившего WHERE NEW.ФИО_проводившего IS NOT NULL
        UNION ALL SELECT 'Количество_иссл_метеоролог', NULL, NEW.Количество_иссл_метеоролог WHERE NEW.Количество_иссл_метеоролог IS NOT NULL
        UNION ALL SELECT 'Неудолетворительных_метео', NULL, NEW.Неудолетворительных_метео WHERE NEW.Неудолетворительных_метео IS NOT NULL
        UNION ALL SELECT 'Количество_ПДК', NULL, NEW.Количество_ПДК WHERE NEW.Количество_ПДК IS NOT NULL
        UNION ALL SELECT 'Неудолетворительных_ПДК', NULL, NEW.Неудолетворительных_ПДК WHERE NEW.Неудолетворительных_ПДК IS NOT NULL
        UNION ALL SELECT 'проб_хлор', NULL, NEW.проб_хлор WHERE NEW.проб_хлор IS NOT NULL
        UNION ALL SELECT 'проб_хлор_отриц', NULL, NEW.проб_хлор_отриц WHERE NEW.проб_хлор_отриц IS NOT NULL
        UNION ALL SELECT 'проб_формальдегит', NULL, NEW.проб_формальдегит WHERE NEW.проб_формальдегит IS NOT NULL
        UNION ALL SELECT 'проб_формальдегит_отр', NULL, NEW.проб_формальдегит_отр WHERE NEW.проб_формальдегит_отр IS NOT NULL
        UNION ALL SELECT 'проб_фенол', NULL, NEW.проб_фенол WHERE NEW.проб_фенол IS NOT NULL
        UNION ALL SELECT 'проб_фенол_отр', NULL, NEW.проб_фенол_отр WHERE NEW.проб_фенол_отр IS NOT NULL
        UNION ALL SELECT 'проб_уксусная', NULL, NEW.проб_уксусная WHERE NEW.проб_уксусная IS NOT NULL
        UNION ALL SELECT 'проб_уксусная_отр', NULL, NEW.проб_уксусная_отр WHERE NEW.проб_уксусная_отр IS NOT NULL
        UNION ALL SELECT 'проб_тоулол', NULL, NEW.проб_тоулол WHERE NEW.проб_тоулол IS NOT NULL
        UNION ALL SELECT 'проб_тоулол_отр', NULL, NEW.проб_тоулол_отр WHERE NEW.проб_тоулол_отр IS NOT NULL
        UNION ALL SELECT 'проб_свинец', NULL, NEW.проб_свинец WHERE NEW.проб_свинец IS NOT NULL
        UNION ALL SELECT 'проб_свинец_отр', NULL, NEW.проб_свинец_отр WHERE NEW.проб_свинец_отр IS NOT NULL
        UNION ALL SELECT 'проб_азотная', NULL, NEW.проб_азотная WHERE NEW.проб_азотная IS NOT NULL
        UNION ALL SELECT 'проб_азотная_отр', NULL, NEW.проб_азотная_отр WHERE NEW.проб_азотная_отр IS NOT NULL
    );
END;
CREATE TRIGGER jr_PDK_update_проб_азотная_отр AFTER UPDATE OF проб_азотная_отр ON PDK WHEN OLD.проб_азотная_отр IS NOT NEW.проб_азотная_отр BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_азотная_отр', OLD.проб_азотная_отр, NEW.проб_азотная_отр, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_азотная AFTER UPDATE OF проб_азотная ON PDK WHEN OLD.проб_азотная IS NOT NEW.проб_азотная BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_азотная', OLD.проб_азотная, NEW.проб_азотная, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_свинец_отр AFTER UPDATE OF проб_свинец_отр ON PDK WHEN OLD.проб_свинец_отр IS NOT NEW.проб_свинец_отр BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_свинец_отр', OLD.проб_свинец_отр, NEW.проб_свинец_отр, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_свинец AFTER UPDATE OF проб_свинец ON PDK WHEN OLD.проб_свинец IS NOT NEW.проб_свинец BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_свинец', OLD.проб_свинец, NEW.проб_свинец, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_тоулол_отр AFTER UPDATE OF проб_тоулол_отр ON PDK WHEN OLD.проб_тоулол_отр IS NOT NEW.проб_тоулол_отр BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_тоулол_отр', OLD.проб_тоулол_отр, NEW.проб_тоулол_отр, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_тоулол AFTER UPDATE OF проб_тоулол ON PDK WHEN OLD.проб_тоулол IS NOT NEW.проб_тоулол BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_тоулол', OLD.проб_тоулол, NEW.проб_тоулол, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_уксусная_отр AFTER UPDATE OF проб_уксусная_отр ON PDK WHEN OLD.проб_уксусная_отр IS NOT NEW.проб_уксусная_отр BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_уксусная_отр', OLD.проб_уксусная_отр, NEW.проб_уксусная_отр, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_уксусная AFTER UPDATE OF проб_уксусная ON PDK WHEN OLD.проб_уксусная IS NOT NEW.проб_уксусная BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_уксусная', OLD.проб_уксусная, NEW.проб_уксусная, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_фенол_отр AFTER UPDATE OF проб_фенол_отр ON PDK WHEN OLD.проб_фенол_отр IS NOT NEW.проб_фенол_отр BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_фенол_отр', OLD.проб_фенол_отр, NEW.проб_фенол_отр, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_фенол AFTER UPDATE OF проб_фенол ON PDK WHEN OLD.проб_фенол IS NOT NEW.проб_фенол BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_фенол', OLD.проб_фенол, NEW.проб_фенол, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_формальдегит_отр AFTER UPDATE OF проб_формальдегит_отр ON PDK WHEN OLD.проб_формальдегит_отр IS NOT NEW.проб_формальдегит_отр BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_формальдегит_отр', OLD.проб_формальдегит_отр, NEW.проб_формальдегит_отр, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_формальдегит AFTER UPDATE OF проб_формальдегит ON PDK WHEN OLD.проб_формальдегит IS NOT NEW.проб_формальдегит BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_формальдегит', OLD.проб_формальдегит, NEW.проб_формальдегит, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_хлор_отриц AFTER UPDATE OF проб_хлор_отриц ON PDK WHEN OLD.проб_хлор_отриц IS NOT NEW.проб_хлор_отриц BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_хлор_отриц', OLD.проб_хлор_отриц, NEW.проб_хлор_отриц, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_проб_хлор AFTER UPDATE OF проб_хлор ON PDK WHEN OLD.проб_хлор IS NOT NEW.проб_хлор BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'проб_хлор', OLD.проб_хлор, NEW.проб_хлор, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Неудолетворительных_ПДК AFTER UPDATE OF Неудолетворительных_ПДК ON PDK WHEN OLD.Неудолетворительных_ПДК IS NOT NEW.Неудолетворительных_ПДК BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Неудолетворительных_ПДК', OLD.Неудолетворительных_ПДК, NEW.Неудолетворительных_ПДК, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Количество_ПДК AFTER UPDATE OF Количество_ПДК ON PDK WHEN OLD.Количество_ПДК IS NOT NEW.Количество_ПДК BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Количество_ПДК', OLD.Количество_ПДК, NEW.Количество_ПДК, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Неудолетворительных_метео AFTER UPDATE OF Неудолетворительных_метео ON PDK WHEN OLD.Неудолетворительных_метео IS NOT NEW.Неудолетворительных_метео BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Неудолетворительных_метео', OLD.Неудолетворительных_метео, NEW.Неудолетворительных_метео, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Количество_иссл_метеоролог AFTER UPDATE OF Количество_иссл_метеоролог ON PDK WHEN OLD.Количество_иссл_метеоролог IS NOT NEW.Количество_иссл_метеоролог BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Количество_иссл_метеоролог', OLD.Количество_иссл_метеоролог, NEW.Количество_иссл_метеоролог, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_ФИО_проводившего AFTER UPDATE OF ФИО_проводившего ON PDK WHEN OLD.ФИО_проводившего IS NOT NEW.ФИО_проводившего BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'ФИО_проводившего', OLD.ФИО_проводившего, NEW.ФИО_проводившего, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_ФИО_присутствующего AFTER UPDATE OF ФИО_присутствующего ON PDK WHEN OLD.ФИО_присутствующего IS NOT NEW.ФИО_присутствующего BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'ФИО_присутствующего', OLD.ФИО_присутствующего, NEW.ФИО_присутствующего, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Источники_загрязнений AFTER UPDATE OF Источники_загрязнений ON PDK WHEN OLD.Источники_загрязнений IS NOT NEW.Источники_загрязнений BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Источники_загрязнений', OLD.Источники_загрязнений, NEW.Источники_загрязнений, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Сведения_госпроверки AFTER UPDATE OF Сведения_госпроверки ON PDK WHEN OLD.Сведения_госпроверки IS NOT NEW.Сведения_госпроверки BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Сведения_госпроверки', OLD.Сведения_госпроверки, NEW.Сведения_госпроверки, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Цель_отбора_проб AFTER UPDATE OF Цель_отбора_проб ON PDK WHEN OLD.Цель_отбора_проб IS NOT NEW.Цель_отбора_проб BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Цель_отбора_проб', OLD.Цель_отбора_проб, NEW.Цель_отбора_проб, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Дата AFTER UPDATE OF Дата ON PDK WHEN OLD.Дата IS NOT NEW.Дата BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Дата', OLD.Дата, NEW.Дата, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Лечебное_учреждение AFTER UPDATE OF Лечебное_учреждение ON PDK WHEN OLD.Лечебное_учреждение IS NOT NEW.Лечебное_учреждение BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Лечебное_учреждение', OLD.Лечебное_учреждение, NEW.Лечебное_учреждение, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Заключение AFTER UPDATE OF Заключение ON PDK WHEN OLD.Заключение IS NOT NEW.Заключение BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Заключение', OLD.Заключение, NEW.Заключение, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_update_Код AFTER UPDATE OF Код ON PDK WHEN OLD.Код IS NOT NEW.Код BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('PDK', NEW.Код_записи, 'Код', OLD.Код, NEW.Код, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_PDK_delete AFTER DELETE ON PDK BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'PDK', OLD.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, OLD.Код_записи AS было, NULL AS стало WHERE OLD.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код', OLD.Код, NULL WHERE OLD.Код IS NOT NULL
        UNION ALL SELECT 'Заключение', OLD.Заключение, NULL WHERE OLD.Заключение IS NOT NULL
        UNION ALL SELECT 'Лечебное_учреждение', OLD.Лечебное_учреждение, NULL WHERE OLD.Лечебное_учреждение IS NOT NULL
        UNION ALL SELECT 'Дата', OLD.Дата, NULL WHERE OLD.Дата IS NOT NULL
        UNION ALL SELECT 'Цель_отбора_проб', OLD.Цель_отбора_проб, NULL WHERE OLD.Цель_отбора_проб IS NOT NULL
        UNION ALL SELECT 'Сведения_госпроверки', OLD.Сведения_госпроверки, NULL WHERE OLD.Сведения_госпроверки IS NOT NULL
        UNION ALL SELECT 'Источники_загрязнений', OLD.Источники_загрязнений, NULL WHERE OLD.Источники_загрязнений IS NOT NULL
        UNION ALL SELECT 'ФИО_присутствующего', OLD.ФИО_присутствующего, NULL WHERE OLD.ФИО_присутствующего IS NOT NULL
        UNION ALL SELECT 'ФИО_проводившего', OLD.ФИО_проводившего, NULL WHERE OLD.ФИО_проводившего IS NOT NULL
        UNION ALL SELECT 'Количество_иссл_метеоролог', OLD.Количество_иссл_метеоролог, NULL WHERE OLD.Количество_иссл_метеоролог IS NOT NULL
        UNION ALL SELECT 'Неудолетворительных_метео', OLD.Неудолетворительных_метео, NULL WHERE OLD.Неудолетворительных_метео IS NOT NULL
        UNION ALL SELECT 'Количество_ПДК', OLD.Количество_ПДК, NULL WHERE OLD.Количество_ПДК IS NOT NULL
        UNION ALL SELECT 'Неудолетворительных_ПДК', OLD.Неудолетворительных_ПДК, NULL WHERE OLD.Неудолетворительных_ПДК IS NOT NULL
        UNION ALL SELECT 'проб_хлор', OLD.проб_хлор, NULL WHERE OLD.проб_хлор IS NOT NULL
        UNION ALL SELECT 'проб_хлор_отриц', OLD.проб_хлор_отриц, NULL WHERE OLD.проб_хлор_отриц IS NOT NULL
        UNION ALL SELECT 'проб_формальдегит', OLD.проб_формальдегит, NULL WHERE OLD.проб_формальдегит IS NOT NULL
        UNION ALL SELECT 'проб_формальдегит_отр', OLD.проб_формальдегит_отр, NULL WHERE OLD.проб_формальдегит_отр IS NOT NULL
        UNION ALL SELECT 'проб_фенол', OLD.проб_фенол, NULL WHERE OLD.проб_фенол IS NOT NULL
        UNION ALL SELECT 'проб_фенол_отр', OLD.проб_фенол_отр, NULL WHERE OLD.проб_фенол_отр IS NOT NULL
        UNION ALL SELECT 'проб_уксусная', OLD.проб_уксусная, NULL WHERE OLD.проб_уксусная IS NOT NULL
        UNION ALL SELECT 'проб_уксусная_отр', OLD.проб_уксусная_отр, NULL WHERE OLD.проб_уксусная_отр IS NOT NULL
        UNION ALL SELECT 'проб_тоулол', OLD.проб_тоулол, NULL WHERE OLD.проб_тоулол IS NOT NULL
        UNION ALL SELECT 'проб_тоулол_отр', OLD.проб_тоулол_отр, NULL WHERE OLD.проб_тоулол_отр IS NOT NULL
        UNION ALL SELECT 'проб_свинец', OLD.проб_свинец, NULL WHERE OLD.проб_свинец IS NOT NULL
        UNION ALL SELECT 'проб_свинец_отр', OLD.проб_свинец_отр, NULL WHERE OLD.проб_свинец_отр IS NOT NULL
        UNION ALL SELECT 'проб_азотная', OLD.проб_азотная, NULL WHERE OLD.проб_азотная IS NOT NULL
        UNION ALL SELECT 'проб_азотная_отр', OLD.проб_азотная_отр, NULL WHERE OLD.проб_азотная_отр IS NOT NULL
    );
END;
CREATE TRIGGER jr_матсредства_insert AFTER INSERT ON матсредства BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'матсредства', NEW.Код, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код' AS поле, NULL AS было, NEW.Код AS стало WHERE NEW.Код IS NOT NULL
        UNION ALL SELECT 'Наименование_мат_средств', NULL, NEW.Наименование_мат_средств WHERE NEW.Наименование_мат_средств IS NOT NULL
        UNION ALL SELECT 'Всего_имеется', NULL, NEW.Всего_имеется WHERE NEW.Всего_имеется IS NOT NULL
        UNION ALL SELECT 'Цена_единицы', NULL, NEW.Цена_единицы WHERE NEW.Цена_единицы IS NOT NULL
        UNION ALL SELECT 'Ед_измерения', NULL, NEW.Ед_измерения WHERE NEW.Ед_измерения IS NOT NULL
        UNION ALL SELECT 'Максимальный_нормт_запас', NULL, NEW.Максимальный_нормт_запас WHERE NEW.Максимальный_нормт_запас IS NOT NULL
        UNION ALL SELECT 'МинимальныйМаксимальный_нормт_запас', NULL, NEW.МинимальныйМаксимальный_нормт_запас WHERE NEW.МинимальныйМаксимальный_нормт_запас IS NOT NULL
        UNION ALL SELECT 'Примечание', NULL, NEW.Примечание WHERE NEW.Примечание IS NOT NULL
    );
END;
CREATE TRIGGER jr_матсредства_update_Примечание AFTER UPDATE OF Примечание ON матсредства WHEN OLD.Примечание IS NOT NEW.Примечание BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('матсредства', NEW.Код, 'Примечание', OLD.Примечание, NEW.Примечание, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_матсредства_update_МинимальныйМаксимальный_нормт_запас AFTER UPDATE OF МинимальныйМаксимальный_нормт_запас ON матсредства WHEN OLD.МинимальныйМаксимальный_нормт_запас IS NOT NEW.МинимальныйМаксимальный_нормт_запас BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('матсредства', NEW.Код, 'МинимальныйМаксимальный_нормт_запас', OLD.МинимальныйМаксимальный_нормт_запас, NEW.МинимальныйМаксимальный_нормт_запас, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_матсредства_update_Максимальный_нормт_запас AFTER UPDATE OF Максимальный_нормт_запас ON матсредства WHEN OLD.Максимальный_нормт_запас IS NOT NEW.Максимальный_нормт_запас BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('матсредства', NEW.Код, 'Максимальный_нормт_запас', OLD.Максимальный_нормт_запас, NEW.Максимальный_нормт_запас, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_матсредства_update_Ед_измерения AFTER UPDATE OF Ед_измерения ON матсредства WHEN OLD.Ед_измерения IS NOT NEW.Ед_измерения BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('матсредства', NEW.Код, 'Ед_измерения', OLD.Ед_измерения, NEW.Ед_измерения, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_матсредства_update_Цена_единицы AFTER UPDATE OF Цена_единицы ON матсредства WHEN OLD.Цена_единицы IS NOT NEW.Цена_единицы BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('матсредства', NEW.Код, 'Цена_единицы', OLD.Цена_единицы, NEW.Цена_единицы, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_матсредства_update_Всего_имеется AFTER UPDATE OF Всего_имеется ON матсредства WHEN OLD.Всего_имеется IS NOT NEW.Всего_имеется BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('матсредства', NEW.Код, 'Всего_имеется', OLD.Всего_имеется, NEW.Всего_имеется, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_матсредства_update_Наименование_мат_средств AFTER UPDATE OF Наименование_мат_средств ON матсредства WHEN OLD.Наименование_мат_средств IS NOT NEW.Наименование_мат_средств BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('матсредства', NEW.Код, 'Наименование_мат_средств', OLD.Наименование_мат_средств, NEW.Наименование_мат_средств, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_матсредства_delete AFTER DELETE ON матсредства BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'матсредства', OLD.Код, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код' AS поле, OLD.Код AS было, NULL AS стало WHERE OLD.Код IS NOT NULL
        UNION ALL SELECT 'Наименование_мат_средств', OLD.Наименование_мат_средств, NULL WHERE OLD.Наименование_мат_средств IS NOT NULL
        UNION ALL SELECT 'Всего_имеется', OLD.Всего_имеется, NULL WHERE OLD.Всего_имеется IS NOT NULL
        UNION ALL SELECT 'Цена_единицы', OLD.Цена_единицы, NULL WHERE OLD.Цена_единицы IS NOT NULL
        UNION ALL SELECT 'Ед_измерения', OLD.Ед_измерения, NULL WHERE OLD.Ед_измерения IS NOT NULL
        UNION ALL SELECT 'Максимальный_нормт_запас', OLD.Максимальный_нормт_запас, NULL WHERE OLD.Максимальный_нормт_запас IS NOT NULL
        UNION ALL SELECT 'МинимальныйМаксимальный_нормт_запас', OLD.МинимальныйМаксимальный_нормт_запас, NULL WHERE OLD.МинимальныйМаксимальный_нормт_запас IS NOT NULL
        UNION ALL SELECT 'Примечание', OLD.Примечание, NULL WHERE OLD.Примечание IS NOT NULL
    );
END;
CREATE TRIGGER jr_склад_insert AFTER INSERT ON склад BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'склад', NEW.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, NULL AS было, NEW.Код_записи AS стало WHERE NEW.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код_наименования_матсредств', NULL, NEW.Код_наименования_матсредств WHERE NEW.Код_наименования_матсредств IS NOT NULL
        UNION ALL SELECT 'Дата_записи', NULL, NEW.Дата_записи WHERE NEW.Дата_записи IS NOT NULL
        UNION ALL SELECT 'Наименование_документа', NULL, NEW.Наименование_документа WHERE NEW.Наименование_документа IS NOT NULL
        UNION ALL SELECT 'Номер_документа', NULL, NEW.Номер_документа WHERE NEW.Номер_документа IS NOT NULL
        UNION ALL SELECT 'Дата_документа', NULL, NEW.Дата_документа WHERE NEW.Дата_документа IS NOT NULL
        UNION ALL SELECT 'Поставщик_или_получатель', NULL, NEW.Поставщик_или_получатель WHERE NEW.Поставщик_или_получатель IS NOT NULL
        UNION ALL SELECT 'Прибыло', NULL, NEW.Прибыло WHERE NEW.Прибыло IS NOT NULL
        UNION ALL SELECT 'Убыло', NULL, NEW.Убыло WHERE NEW.Убыло IS NOT NULL
        UNION ALL SELECT 'из_них_1_категория', NULL, NEW.из_них_1_категория WHERE NEW.из_них_1_категория IS NOT NULL
        UNION ALL SELECT 'из_них_2_категория', NULL, NEW.из_них_2_категория WHERE NEW.из_них_2_категория IS NOT NULL
        UNION ALL SELECT 'из_них_3_категория', NULL, NEW.из_них_3_категория WHERE NEW.из_них_3_категория IS NOT NULL
        UNION ALL SELECT 'из_них_4_категория', NULL, NEW.из_них_4_категория WHERE NEW.из_них_4_категория IS NOT NULL
        UNION ALL SELECT 'из_них_5_категория', NULL, NEW.из_них_5_категория WHERE NEW.из_них_5_категория IS NOT NULL
        UNION ALL SELECT 'Единица_измерения', NULL, NEW.Единица_измерения WHERE NEW.Единица_измерения IS NOT NULL
        UNION ALL SELECT 'Цена_за_единицу', NULL, NEW.Цена_за_единицу WHERE NEW.Цена_за_единицу IS NOT NULL
        UNION ALL SELECT 'Код_номенкулатуры', NULL, NEW.Код_номенкулатуры WHERE NEW.Код_номенкулатуры IS NOT NULL
        UNION ALL SELECT 'Примечание', NULL, NEW.Примечание WHERE NEW.Примечание IS NOT NULL
    );
END;
CREATE TRIGGER jr_склад_update_Примечание AFTER UPDATE OF Примечание ON склад WHEN OLD.Примечание IS NOT NEW.Примечание BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Примечание', OLD.Примечание, NEW.Примечание, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Код_номенкулатуры AFTER UPDATE OF Код_номенкулатуры ON склад WHEN OLD.Код_номенкулатуры IS NOT NEW.Код_номенкулатуры BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Код_номенкулатуры', OLD.Код_номенкулатуры, NEW.Код_номенкулатуры, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Цена_за_единицу AFTER UPDATE OF Цена_за_единицу ON склад WHEN OLD.Цена_за_единицу IS NOT NEW.Цена_за_единицу BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Цена_за_единицу', OLD.Цена_за_единицу, NEW.Цена_за_единицу, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Единица_измерения AFTER UPDATE OF Единица_измерения ON склад WHEN OLD.Единица_измерения IS NOT NEW.Единица_измерения BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Единица_измерения', OLD.Единица_измерения, NEW.Единица_измерения, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_из_них_5_категория AFTER UPDATE OF из_них_5_категория ON склад WHEN OLD.из_них_5_категория IS NOT NEW.из_них_5_категория BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'из_них_5_категория', OLD.из_них_5_категория, NEW.из_них_5_категория, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_из_них_4_категория AFTER UPDATE OF из_них_4_категория ON склад WHEN OLD.из_них_4_категория IS NOT NEW.из_них_4_категория BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'из_них_4_категория', OLD.из_них_4_категория, NEW.из_них_4_категория, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_из_них_3_категория AFTER UPDATE OF из_них_3_категория ON склад WHEN OLD.из_них_3_категория IS NOT NEW.из_них_3_категория BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'из_них_3_категория', OLD.из_них_3_категория, NEW.из_них_3_категория, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_из_них_2_категория AFTER UPDATE OF из_них_2_категория ON склад WHEN OLD.из_них_2_категория IS NOT NEW.из_них_2_категория BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'из_них_2_категория', OLD.из_них_2_категория, NEW.из_них_2_категория, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_из_них_1_категория AFTER UPDATE OF из_них_1_категория ON склад WHEN OLD.из_них_1_категория IS NOT NEW.из_них_1_категория BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'из_них_1_категория', OLD.из_них_1_категория, NEW.из_них_1_категория, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Убыло AFTER UPDATE OF Убыло ON склад WHEN OLD.Убыло IS NOT NEW.Убыло BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Убыло', OLD.Убыло, NEW.Убыло, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Прибыло AFTER UPDATE OF Прибыло ON склад WHEN OLD.Прибыло IS NOT NEW.Прибыло BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Прибыло', OLD.Прибыло, NEW.Прибыло, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Поставщик_или_получатель AFTER UPDATE OF Поставщик_или_получатель ON склад WHEN OLD.Поставщик_или_получатель IS NOT NEW.Поставщик_или_получатель BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Поставщик_или_получатель', OLD.Поставщик_или_получатель, NEW.Поставщик_или_получатель, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Дата_документа AFTER UPDATE OF Дата_документа ON склад WHEN OLD.Дата_документа IS NOT NEW.Дата_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Дата_документа', OLD.Дата_документа, NEW.Дата_документа, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Номер_документа AFTER UPDATE OF Номер_документа ON склад WHEN OLD.Номер_документа IS NOT NEW.Номер_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Номер_документа', OLD.Номер_документа, NEW.Номер_документа, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Наименование_документа AFTER UPDATE OF Наименование_документа ON склад WHEN OLD.Наименование_документа IS NOT NEW.Наименование_документа BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Наименование_документа', OLD.Наименование_документа, NEW.Наименование_документа, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Дата_записи AFTER UPDATE OF Дата_записи ON склад WHEN OLD.Дата_записи IS NOT NEW.Дата_записи BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Дата_записи', OLD.Дата_записи, NEW.Дата_записи, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_update_Код_наименования_матсредств AFTER UPDATE OF Код_наименования_матсредств ON склад WHEN OLD.Код_наименования_матсредств IS NOT NEW.Код_наименования_матсредств BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    VALUES ('склад', NEW.Код_записи, 'Код_наименования_матсредств', OLD.Код_наименования_матсредств, NEW.Код_наименования_матсредств, toxbase_user(), datetime('now', 'localtime'));
END;
CREATE TRIGGER jr_склад_delete AFTER DELETE ON склад BEGIN
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT 'склад', OLD.Код_записи, поле, было, стало, toxbase_user(), datetime('now', 'localtime') FROM (
        SELECT 'Код_записи' AS поле, OLD.Код_записи AS было, NULL AS стало WHERE OLD.Код_записи IS NOT NULL
        UNION ALL SELECT 'Код_наименования_матсредств', OLD.Код_наименования_матсредств, NULL WHERE OLD.Код_наименования_матсредств IS NOT NULL
        UNION ALL SELECT 'Дата_записи', OLD.Дата_записи, NULL WHERE OLD.Дата_записи IS NOT NULL
        UNION ALL SELECT 'Наименование_документа', OLD.Наименование_документа, NULL WHERE OLD.Наименование_документа IS NOT NULL
        UNION ALL SELECT 'Номер_документа', OLD.Номер_документа, NULL WHERE OLD.Номер_документа IS NOT NULL
        UNION ALL SELECT 'Дата_документа', OLD.Дата_документа, NULL WHERE OLD.Дата_документа IS NOT NULL
        UNION ALL SELECT 'Поставщик_или_получатель', OLD.Поставщик_или_получатель, NULL WHERE OLD.Поставщик_или_получатель IS NOT NULL
        UNION ALL SELECT 'Прибыло', OLD.Прибыло, NULL WHERE OLD.Прибыло IS NOT NULL
        UNION ALL SELECT 'Убыло', OLD.Убыло, NULL WHERE OLD.Убыло IS NOT NULL
        UNION ALL SELECT 'из_них_1_категория', OLD.из_них_1_категория, NULL WHERE OLD.из_них_1_категория IS NOT NULL
        UNION ALL SELECT 'из_них_2_категория', OLD.из_них_2_категория, NULL WHERE OLD.из_них_2_категория IS NOT NULL
        UNION ALL SELECT 'из_них_3_категория', OLD.из_них_3_категория, NULL WHERE OLD.из_них_3_категория IS NOT NULL
        UNION ALL SELECT 'из_них_4_категория', OLD.из_них_4_категория, NULL WHERE OLD.из_них_4_категория IS NOT NULL
        UNION ALL SELECT 'из_них_5_категория', OLD.из_них_5_категория, NULL WHERE OLD.из_них_5_категория IS NOT NULL
        UNION ALL SELECT 'Единица_измерения', OLD.Единица_измерения, NULL WHERE OLD.Единица_измерения IS NOT NULL
        UNION ALL SELECT 'Цена_за_единицу', OLD.Цена_за_единицу, NULL WHERE OLD.Цена_за_единицу IS NOT NULL
        UNION ALL SELECT 'Код_номенкулатуры', OLD.Код_номенкулатуры, NULL WHERE OLD.Код_номенкулатуры IS NOT NULL
        UNION ALL SELECT 'Примечание', OLD.Примечание, NULL WHERE OLD.Примечание IS NOT NULL
    );
END;
-- Nobody edits the journal, the program and other programs alike.
CREATE TRIGGER jr_guard_update BEFORE UPDATE ON журнал_изменений BEGIN
    SELECT RAISE(ABORT, 'Журнал изменений изменять нельзя');
END;
CREATE TRIGGER jr_guard_delete BEFORE DELETE ON журнал_изменений BEGIN
    SELECT RAISE(ABORT, 'Записи журнала изменений удалять нельзя');
END;
-- end sqlite
/* begin postgresql
-- One function for every table: the row before and after as JSON, a journal
-- row for each key whose value differs. It runs as its owner, so that a
-- desk's role may read the journal but not write it; the user is the
-- session's role. Every change is told on the channel toxbase_changes as
-- "<table> <server process>" for desks watching for others' changes.
CREATE OR REPLACE FUNCTION toxbase_journal() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    was jsonb;
    now_ jsonb;
BEGIN
    IF TG_OP <> 'INSERT' THEN
        was := to_jsonb(OLD);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        now_ := to_jsonb(NEW);
    END IF;
    INSERT INTO журнал_изменений (таблица, ключ, поле, старое_значение, новое_значение, пользователь, время)
    SELECT TG_ARGV[0], (coalesce(now_, was) ->> TG_ARGV[1])::integer, f.k, was ->> f.k, now_ ->> f.k,
           session_user, localtimestamp(0)
    FROM jsonb_object_keys(coalesce(now_, was)) AS f(k)
    WHERE (was ->> f.k) IS DISTINCT FROM (now_ ->> f.k)
      AND (TG_OP <> 'UPDATE' OR f.k <> TG_ARGV[1]);
    PERFORM pg_notify('toxbase_changes', TG_TABLE_NAME || ' ' || pg_backend_pid());
    RETURN NULL;
END
$$;
CREATE OR REPLACE FUNCTION toxbase_journal_guard() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'Журнал изменений изменять и удалять нельзя';
END
$$;
CREATE TRIGGER jr_diagnoz AFTER INSERT OR UPDATE OR DELETE ON diagnoz FOR EACH ROW EXECUTE FUNCTION toxbase_journal('diagnoz', 'id');
CREATE TRIGGER jr_T AFTER INSERT OR UPDATE OR DELETE ON T FOR EACH ROW EXECUTE FUNCTION toxbase_journal('T', 'Код_записи');
CREATE TRIGGER jr_adres AFTER INSERT OR UPDATE OR DELETE ON adres FOR EACH ROW EXECUTE FUNCTION toxbase_journal('adres', 'id');
CREATE TRIGGER jr_акты AFTER INSERT OR UPDATE OR DELETE ON акты FOR EACH ROW EXECUTE FUNCTION toxbase_journal('акты', 'Код_записи');
CREATE TRIGGER jr_название_документа AFTER INSERT OR UPDATE OR DELETE ON название_документа FOR EACH ROW EXECUTE FUNCTION toxbase_journal('название_документа', 'id');
CREATE TRIGGER jr_PDK AFTER INSERT OR UPDATE OR DELETE ON PDK FOR EACH ROW EXECUTE FUNCTION toxbase_journal('PDK', 'Код_записи');
CREATE TRIGGER jr_матсредства AFTER INSERT OR UPDATE OR DELETE ON матсредства FOR EACH ROW EXECUTE FUNCTION toxbase_journal('матсредства', 'Код');
CREATE TRIGGER jr_склад AFTER INSERT OR UPDATE OR DELETE ON склад FOR EACH ROW EXECUTE FUNCTION toxbase_journal('склад', 'Код_записи');
CREATE TRIGGER jr_guard BEFORE UPDATE OR DELETE ON журнал_изменений FOR EACH ROW EXECUTE FUNCTION toxbase_journal_guard();
CREATE TRIGGER jr_guard_truncate BEFORE TRUNCATE ON журнал_изменений FOR EACH STATEMENT EXECUTE FUNCTION toxbase_journal_guard();
end postgresql */
