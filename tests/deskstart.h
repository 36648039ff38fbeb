#pragma once

// The program started as a desk of its own, as the tests of its windows need
// it: on PostgreSQL under a role made with a desk's rights, which answers the
// login window (SQLite has no logins to check).

#include "startup.h"
#include "testdb.h"

#include <memory>

inline std::unique_ptr<Startup> startDesk(TestDb &db)
{
    const QString password = TestDb::generatePassword();
    const QString user = db.createRole(QStringLiteral("desk"), password);
    auto startup = std::make_unique<Startup>([user, password](QString &u, QString &p) {
        u = user;
        p = password;
        return true;
    });
    if (!startup->create())
        return nullptr;
    return startup;
}
