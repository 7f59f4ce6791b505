#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace orva::sender::win {

// One monitor's pictures by desktop duplication: the compositor hands over each new
// desktop image as a texture, copied here through a staging texture into an image. Not
// every desktop has it (remote sessions, the secure desktop, old or missing drivers,
// Wine): open() then says why and GDI takes over. One thread.
class DxgiDuplication
{
public:
    enum class Next {
        Picture,   // *picture holds the new desktop image
        Unchanged, // nothing new since the last one
        Lost,      // the duplication ended (mode change, full-screen program, desktop
                   // switch, monitor gone): open a new one
    };

    ~DxgiDuplication();

    // For the output that shows the display device `device` ("\\.\DISPLAY1"). None with
    // *reason when duplication is not available there.
    static std::unique_ptr<DxgiDuplication> open(const QString &device, QString *reason);

    // The output's place on the desktop when it was opened.
    QRect desktopRect() const;
    // Takes what the compositor has, waiting at most `waitMs`.
    Next next(int waitMs, QImage *picture, QString *reason);

private:
    struct Parts;
    explicit DxgiDuplication(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> m_parts;
};

} // namespace orva::sender::win
