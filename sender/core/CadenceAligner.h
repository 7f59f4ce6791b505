#pragma once

#include <QtGlobal>

namespace orva::sender {

// Where the pump's deadlines should lie against the capture's pictures. A capture with a
// steady cadence of its own (the screen's refresh, a desktop's screen cast) hands pictures
// over at one phase of the pump's intervals; when that phase sits at a deadline, the
// pictures' own jitter puts some just before it and some just after, and the stream
// repeats one picture and then leaves the next out. Watching where the pictures come, it
// tells how far to move the deadlines so they come in the middle of the intervals instead.
// Times are nanoseconds.
class CadenceAligner
{
public:
    // `fps` below 1 counts as 1.
    explicit CadenceAligner(int fps);

    // A new picture came `sinceDeadlineNs` after the last deadline. How far to move the
    // deadlines (later when positive); 0 to leave them where they are.
    qint64 pictureArrived(qint64 sinceDeadlineNs);

private:
    const qint64 m_intervalNs;
    double m_sumCos = 0;
    double m_sumSin = 0;
    int m_count = 0;
};

} // namespace orva::sender
