#include "record/precondition.h"

namespace {
thread_local const char* t_usage = nullptr;
}

RefusalContext::RefusalContext(const char* usage)
    : m_previous(t_usage)
{
    t_usage = usage;
}

RefusalContext::~RefusalContext()
{
    t_usage = m_previous;
}

QString RefusalContext::suffix()
{
    if (!t_usage)
        return QString();
    return QStringLiteral("; ") + QLatin1String(t_usage);
}
