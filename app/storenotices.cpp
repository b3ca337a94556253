/*
 * Polls both settings stores once a second and queues a text for each new problem. A text passes
 * the set of those already told, waits in the queue and is handed to the show callback; a
 * single-shot timer spaces the notices.
 */
#include "storenotices.h"

#include "settingsfile.h"

#include <zivereraz.h>

namespace {

constexpr int kPollMs = 1000;
constexpr uint32_t kDetailBytes = 1024;

// The window's words for a problem of the configuration store's file; ""
// for those the log alone tells.
QString storeProblemText(int kind, const QString &detail)
{
    switch (kind) {
    case KVCFG_PROBLEM_SET_ASIDE:
        return QStringLiteral("Settings could not be read: kept as %1; defaults in use").arg(detail);
    case KVCFG_PROBLEM_UNREADABLE:
        return QStringLiteral("Settings could not be read: %1; defaults in use").arg(detail);
    case KVCFG_PROBLEM_SAVE: return QStringLiteral("Settings cannot be saved: %1").arg(detail);
    default: return {};
    }
}

} // namespace

StoreNotices::StoreNotices(Show show, int shownMs, QObject *parent) : QObject(parent), m_show(std::move(show))
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &StoreNotices::poll);
    m_poll.start();
    m_next.setSingleShot(true);
    m_next.setInterval(shownMs);
    connect(&m_next, &QTimer::timeout, this, &StoreNotices::showNext);
}

void StoreNotices::poll()
{
    for (const QString &text : settingsFileProblems())
        tell(text);
    int kind = KVCFG_PROBLEM_NONE;
    char detail[kDetailBytes] = {};
    const int problems = kvCFGProblem(KVCFG_SHARED, &kind, detail, sizeof detail);
    // The count tells whether anything is new. If it rises by two between polls, one notice
    // follows, for the kind and detail this call returned.
    if (problems > m_storeProblems) {
        m_storeProblems = problems;
        tell(storeProblemText(kind, QString::fromUtf8(detail)));
    }
}

void StoreNotices::tell(const QString &text)
{
    if (text.isEmpty() || m_told.contains(text))
        return;
    m_told.insert(text);
    m_queue << text;
    // An idle timer means no notice is up, so this one shows at once; otherwise the timeout
    // fetches it in turn.
    if (!m_next.isActive())
        showNext();
}

void StoreNotices::showNext()
{
    if (m_queue.isEmpty())
        return;
    m_show(m_queue.takeFirst());
    m_next.start();
}
