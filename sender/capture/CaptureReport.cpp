#include "sender/capture/CaptureReport.h"

namespace orva::sender {

QString CaptureReport::note() const
{
    std::lock_guard lock(m_mutex);
    return m_note;
}

bool CaptureReport::pictureIsStill() const
{
    std::lock_guard lock(m_mutex);
    return m_still;
}

StillCause CaptureReport::stillCause() const
{
    std::lock_guard lock(m_mutex);
    return m_stillCause;
}

std::optional<CaptureTarget> CaptureReport::followedTarget() const
{
    std::lock_guard lock(m_mutex);
    return m_followed;
}

void CaptureReport::restart(std::optional<CaptureTarget> followed)
{
    std::lock_guard lock(m_mutex);
    m_note.clear();
    m_still = false;
    m_followed = std::move(followed);
}

void CaptureReport::setNote(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_note = text;
}

void CaptureReport::setStill(StillCause cause, const QString &note)
{
    std::lock_guard lock(m_mutex);
    m_still = true;
    m_stillCause = cause;
    m_note = note;
}

void CaptureReport::clearStill()
{
    // The problem that made the still is over once pictures come again.
    std::lock_guard lock(m_mutex);
    m_still = false;
    m_note.clear();
}

void CaptureReport::stopped()
{
    std::lock_guard lock(m_mutex);
    m_still = false;
}

void CaptureReport::setFollowed(const CaptureTarget &target)
{
    std::lock_guard lock(m_mutex);
    m_followed = target;
}

} // namespace orva::sender
