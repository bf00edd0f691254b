/*
 * Registers the compiled-in resource bundle once, however often called.
 */
#include "Resources.h"

#include <QtGlobal>
#include <mutex>

void harrowfinchInitResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(harrowfinch); });
}
