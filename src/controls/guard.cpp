#include "guard.h"

#include "errors.h"

#include <QString>
#include <QtGlobal>

namespace Guard
{
namespace
{
Fn &installed()
{
    static Fn fn;
    return fn;
}

bool runAndLog(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const TbError &e) {
        qWarning("%s", qUtf8Printable(e.message()));
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    } catch (...) {
        qWarning("Неизвестная ошибка");
    }
    return false;
}
} // namespace

void install(Fn fn)
{
    installed() = std::move(fn);
}

bool run(const std::function<void()> &handler)
{
    const Fn &fn = installed();
    if (!fn)
        return runAndLog(handler);
    // An error display that itself lets something through must still not
    // let it reach the event loop.
    bool ok = false;
    const bool displayed = runAndLog([&] { ok = fn(handler); });
    return displayed && ok;
}
} // namespace Guard
