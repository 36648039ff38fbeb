#pragma once

#include <QString>
#include <future>
#include <mutex>

// The rows a statement gives, counted on a connection of its own in a
// thread of its own, so that a count of a large register never holds up the
// desk: for telling how far reading is, nothing exact rests on it. The
// connection is made from the data source string alone, without a password:
// where the server asks for one, there is no count (-1).
std::future<qint64> countRowsAside(const QString &connectionString, const QString &user, const QString &sql);
// The same on a connection that is open already (a server's reader, which
// holds its login), used under `lock` as every other user of it does: no
// connection more for the server to serve.
std::future<qint64> countRowsOn(void *odbcConnection, std::mutex &lock, const QString &sql);
