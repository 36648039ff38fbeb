#pragma once

// Six cases for the tests of sorting and filtering the rows a grid shows.
// Values chosen so that each kind's order differs from its text's order:
// codes 2 < 9 < 10 < 30, dates whose dd.MM.yyyy texts sort otherwise, names
// that code points would put Ё and lower case apart from their letters.
inline const char *const SortCases =
    "INSERT INTO T (Код_записи, Код_болезни, ФИО_больного, дата_отравления, адрес_части, часть) VALUES "
    "(1, 10, 'Ёлкин', '2004-01-12 00:00:00', 'ЦРБ г. Луга', 'б'),"
    "(2, 2, 'Яковлев', '2003-12-31 00:00:00', 'поликлиника', 'а'),"
    "(3, 9, 'Абрамов', '2010-05-01 08:15:00', 'Црб района', 'б'),"
    "(4, NULL, 'баранов', NULL, 'больница', 'а'),"
    "(5, 30, 'Ежов', '1999-07-04 00:00:00', 'Straße 5', 'а'),"
    "(6, 1, 'Иванов', '2004-01-11 23:00:00', 'црбольница', 'б')";
