/*
 * Copies one monitor's desktop image into main memory through DXGI desktop duplication and
 * Direct3D 11. open() finds the output by its device name, creates a device on that output's
 * adapter and starts the duplication. Each next() then gives back any frame still held, acquires
 * one, copies it through a staging texture the CPU can read, and turns it upright. Both share
 * Parts, whose holdsFrame records whether a frame must be released before another is acquired.
 * After Lost the caller drops the object and opens another.
 */
#include "sender/capture/windows/DxgiDuplication.h"

#include "sender/capture/OpaquePixels.h"
#include "sender/capture/windows/WinErrorText.h"

#include <QTransform>

#include <windows.h>

#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace orva::sender::win {

// The header only declares this type, so the destructor that frees it through unique_ptr has to be
// defined where it is complete. open() fills everything but the staging texture, which next()
// creates on first need.
struct DxgiDuplication::Parts
{
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<IDXGIOutputDuplication> duplication;
    ComPtr<ID3D11Texture2D> staging;
    DXGI_OUTDUPL_DESC description{};
    QRect rect;
    // True from a successful AcquireNextFrame until the matching ReleaseFrame. DXGI refuses to
    // acquire a second frame while one is held.
    bool holdsFrame = false;
};

namespace {

// RECT's right and bottom lie one past the last pixel, while QRect's two-point constructor takes
// the last pixel itself. A RECT of 0, 0, 1920, 1080 becomes the corners (0, 0) and (1919, 1079),
// so the width is 1920 again.
QRect fromRect(const RECT &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// The output showing `device`, and the adapter it hangs on.
bool findOutput(const QString &device, ComPtr<IDXGIAdapter1> *adapter, ComPtr<IDXGIOutput1> *output,
                DXGI_OUTPUT_DESC *description, QString *reason)
{
    ComPtr<IDXGIFactory1> factory;
    const HRESULT made = CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void **>(factory.GetAddressOf()));
    if (FAILED(made)) {
        *reason = QStringLiteral("no DXGI factory (%1)").arg(errorText(made));
        return false;
    }
    ComPtr<IDXGIAdapter1> candidate;
    // Outputs belong to adapters, so on a machine with several graphics cards each one is
    // searched. ReleaseAndGetAddressOf drops the previous candidate before the next is written
    // into the pointer.
    for (UINT a = 0; factory->EnumAdapters1(a, candidate.ReleaseAndGetAddressOf()) != DXGI_ERROR_NOT_FOUND; ++a) {
        ComPtr<IDXGIOutput> any;
        for (UINT o = 0; candidate->EnumOutputs(o, any.ReleaseAndGetAddressOf()) != DXGI_ERROR_NOT_FOUND; ++o) {
            DXGI_OUTPUT_DESC desc{};
            if (FAILED(any->GetDesc(&desc)) || QString::fromWCharArray(desc.DeviceName) != device)
                continue;
            // DuplicateOutput belongs to IDXGIOutput1, which came with DXGI 1.2; the query fails
            // where the system only has the older interface. The name has already matched, so
            // searching on would not help.
            const HRESULT asked = any.As(output);
            if (FAILED(asked)) {
                *reason = QStringLiteral("this system has no desktop duplication (%1)").arg(errorText(asked));
                return false;
            }
            *adapter = candidate;
            *description = desc;
            return true;
        }
    }
    *reason = QStringLiteral("no graphics adapter shows %1").arg(device);
    return false;
}

} // namespace

DxgiDuplication::DxgiDuplication(std::unique_ptr<Parts> parts)
    : m_parts(std::move(parts))
{
}

// A frame can still be held here when the last next() saw only a pointer move or failed before its
// copy was made.
DxgiDuplication::~DxgiDuplication()
{
    if (m_parts->holdsFrame)
        m_parts->duplication->ReleaseFrame();
}

std::unique_ptr<DxgiDuplication> DxgiDuplication::open(const QString &device, QString *reason)
{
    ComPtr<IDXGIAdapter1> adapter;
    ComPtr<IDXGIOutput1> output;
    DXGI_OUTPUT_DESC outputDescription{};
    if (!findOutput(device, &adapter, &output, &outputDescription, reason))
        return nullptr;
    auto parts = std::make_unique<Parts>();
    // The adapter is given, so the driver type must be "unknown".
    const HRESULT made = D3D11CreateDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0,
                                           D3D11_SDK_VERSION, parts->device.GetAddressOf(), nullptr,
                                           parts->context.GetAddressOf());
    if (FAILED(made)) {
        *reason = QStringLiteral("no Direct3D 11 device (%1)").arg(errorText(made));
        return nullptr;
    }
    // The device must sit on the same adapter as the output, which is why findOutput() hands back
    // both.
    const HRESULT duplicated = output->DuplicateOutput(parts->device.Get(), parts->duplication.GetAddressOf());
    if (FAILED(duplicated)) {
        *reason =
            duplicated == DXGI_ERROR_NOT_CURRENTLY_AVAILABLE
                ? QStringLiteral("every desktop duplication of this output is taken (%1)").arg(errorText(duplicated))
                : QStringLiteral("the output cannot be duplicated (%1)").arg(errorText(duplicated));
        return nullptr;
    }
    // The rotation and the rectangle are read once and kept for the object's life. A mode change
    // ends the duplication, and the next open() reads them afresh.
    parts->duplication->GetDesc(&parts->description);
    parts->rect = fromRect(outputDescription.DesktopCoordinates);
    return std::unique_ptr<DxgiDuplication>(new DxgiDuplication(std::move(parts)));
}

// The capture worker compares this with the monitor list's rectangle and discards a new
// duplication that disagrees.
QRect DxgiDuplication::desktopRect() const
{
    return m_parts->rect;
}

// Writes *picture only when it returns Picture, and *reason whenever it returns Lost.
DxgiDuplication::Next DxgiDuplication::next(int waitMs, QImage *picture, QString *reason)
{
    Parts &p = *m_parts;
    if (p.holdsFrame) {
        p.duplication->ReleaseFrame();
        p.holdsFrame = false;
    }
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> resource;
    // A negative wait is raised to 0, because -1 cast to UINT would be INFINITE and block the
    // thread until the desktop changes. A timeout acquires nothing, so holdsFrame rightly stays
    // false.
    const HRESULT acquired = p.duplication->AcquireNextFrame(UINT(qMax(waitMs, 0)), &info, resource.GetAddressOf());
    if (acquired == DXGI_ERROR_WAIT_TIMEOUT)
        return Next::Unchanged;
    if (FAILED(acquired)) {
        *reason = QStringLiteral("desktop duplication ended (%1)").arg(errorText(acquired));
        return Next::Lost;
    }
    // Set before the checks below, so that whichever of them returns early, the next call or the
    // destructor releases the frame.
    p.holdsFrame = true;
    // Only the pointer moved: the desktop image is the one already sent.
    if (info.LastPresentTime.QuadPart == 0)
        return Next::Unchanged;

    ComPtr<ID3D11Texture2D> texture;
    HRESULT result = resource.As(&texture);
    if (FAILED(result)) {
        *reason = QStringLiteral("the desktop image is no texture (%1)").arg(errorText(result));
        return Next::Lost;
    }
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    if (desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM && desc.Format != DXGI_FORMAT_B8G8R8X8_UNORM) {
        // A wide-colour desktop: its half-float pixels would need tone mapping first.
        *reason = QStringLiteral("the desktop is in pixel format %1, not 8-bit BGRA").arg(int(desc.Format));
        return Next::Lost;
    }
    D3D11_TEXTURE2D_DESC stagingDesc{};
    if (p.staging)
        p.staging->GetDesc(&stagingDesc);
    // The staging texture is kept between frames and remade only when size or format differ, since
    // CopyResource needs identical dimensions and compatible formats.
    if (!p.staging || stagingDesc.Width != desc.Width || stagingDesc.Height != desc.Height
        || stagingDesc.Format != desc.Format) {
        D3D11_TEXTURE2D_DESC want = desc;
        // A staging texture may have no bind flags, and the desktop texture's sharing flags do not
        // apply to it, so both are cleared. One mip level and one array slice leave a single
        // subresource, the 0 that Map reads below.
        want.Usage = D3D11_USAGE_STAGING;
        want.BindFlags = 0;
        want.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        want.MiscFlags = 0;
        want.MipLevels = 1;
        want.ArraySize = 1;
        want.SampleDesc.Count = 1;
        want.SampleDesc.Quality = 0;
        p.staging.Reset();
        result = p.device->CreateTexture2D(&want, nullptr, p.staging.GetAddressOf());
        if (FAILED(result)) {
            *reason = QStringLiteral("no staging texture (%1)").arg(errorText(result));
            return Next::Lost;
        }
    }
    // The copy is only queued here. The frame can go back to the compositor at once, and Map waits
    // until the GPU has finished the copy.
    p.context->CopyResource(p.staging.Get(), texture.Get());
    p.duplication->ReleaseFrame();
    p.holdsFrame = false;

    D3D11_MAPPED_SUBRESOURCE mapped{};
    result = p.context->Map(p.staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
    if (FAILED(result)) {
        *reason = QStringLiteral("the staging texture cannot be read (%1)").arg(errorText(result));
        return Next::Lost;
    }
    // The driver may pad rows, so RowPitch can exceed Width * 4 and has to be passed along. The
    // pixels must be copied out before Unmap, which ends the validity of pData.
    QImage image = copyOpaqueRows(static_cast<const uchar *>(mapped.pData), qsizetype(mapped.RowPitch),
                                  QSize(int(desc.Width), int(desc.Height)));
    p.context->Unmap(p.staging.Get(), 0);
    // A turned monitor's image comes unturned.
    switch (p.description.Rotation) {
    // For a monitor turned to 1080x1920 the texture arrives as 1920x1080; rotating it by 90
    // degrees clockwise gives 1080x1920, the size of desktopRect().
    case DXGI_MODE_ROTATION_ROTATE90:
        image = image.transformed(QTransform().rotate(90));
        break;
    case DXGI_MODE_ROTATION_ROTATE180:
        image = image.transformed(QTransform().rotate(180));
        break;
    case DXGI_MODE_ROTATION_ROTATE270:
        image = image.transformed(QTransform().rotate(270));
        break;
    default:
        break;
    }
    if (image.isNull()) {
        *reason = QStringLiteral("no memory for a %1x%2 picture").arg(desc.Width).arg(desc.Height);
        return Next::Unchanged;
    }
    *picture = image;
    return Next::Picture;
}

} // namespace orva::sender::win
