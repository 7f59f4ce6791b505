#pragma once

#include <QtGlobal>

namespace orva::sender {

// Which picture each interval of the stream carries. The capture's new pictures drive the
// sending and the pump's deadlines keep the rate: a new picture goes out the moment it comes
// when its interval has carried nothing yet; one that comes after its interval's picture
// waits for the next interval (a newer one replaces it there), and an interval that ends
// without a new picture repeats the last one. So every interval carries exactly one picture,
// a picture is never both repeated and then passed over, and how the capture's clock lies
// against the pump's costs no latency.
//
// One waiting picture per interval would go on forever once the pump has fallen a picture
// behind (a stall, a late deadline): each picture then waits almost a whole interval. When
// an interval that began with a waiting picture sees a single new one early on, the next
// deadline lets the waiting picture go and sends the following one as it comes instead.
//
// Interval n runs from the pump's deadline n to deadline n + 1 (interval 0 from the start).
// Times are nanoseconds on any one clock.
class StreamSlots
{
public:
    enum class Send { Nothing, NewPicture, Repeat };
    struct Decision
    {
        Send send = Send::Nothing;
        qint64 interval = 0; // the interval the picture stands for (its timestamp)
        bool operator==(const Decision &) const = default;
    };

    // `fps` below 1 counts as 1.
    explicit StreamSlots(int fps, qint64 startNs = 0);

    // Deadline `index` came at `nowNs`: the interval before it ends and interval `index`
    // begins. `newPicture`: the capture holds a picture that was not sent yet. Deadlines
    // the pump missed entirely are lost intervals, never made up.
    Decision deadline(qint64 index, qint64 nowNs, bool newPicture);
    // The capture delivered a new picture at `nowNs`.
    Decision pictureArrived(qint64 nowNs);

private:
    Decision carry(Send send);
    void begin(qint64 index, qint64 nowNs);

    const qint64 m_intervalNs;
    qint64 m_interval = 0;
    qint64 m_intervalStartNs = 0;
    bool m_carried = false;
    bool m_carriedWaitingPicture = false; // this interval's picture was one that had waited
    int m_arrivalsAfterCarried = 0;
    bool m_earlyArrivalAfterCarried = false;
    bool m_behind = false; // decided at the deadline: let the waiting picture go
};

} // namespace orva::sender
