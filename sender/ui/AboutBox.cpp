/*
 * Builds a dialog with the product name and version, one sentence about the program and a
 * read-only tab for each entry of a licence table, whose texts are read from Qt resources. The
 * child widgets are created without a parent and become the dialog's through its layout and the
 * tab widget, which is why nothing here deletes them. The modal form runs the same dialog and
 * drops it once it closes.
 */
#include "sender/ui/AboutBox.h"

#include "sender/core/ApplicationIdentity.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orva::sender {

namespace {

struct LicenceTab
{
    const char *title; // not translated: names of licences read the same everywhere
    const char *resource;
};

// The order of the entries is the order of the tabs. Titles and paths are converted as Latin-1, so
// both must stay within that character set.
constexpr LicenceTab kLicenceTabs[] = {
    {"Open Media Transport / VMX (MIT)", ":/licenses/OMT-LICENSE.txt"},
    {"Qt 6 (LGPL v3)", ":/licenses/LGPL-3.0.txt"},
    {"GPL v3", ":/licenses/GPL-3.0.txt"},
    {"Noto Sans KR (OFL 1.1)", ":/fonts/NotoSansKR-OFL.txt"},
};

QPlainTextEdit *licenceView(const char *resource)
{
    auto *view = new QPlainTextEdit;
    view->setReadOnly(true);
    QFile file(QString::fromLatin1(resource));
    if (file.open(QIODevice::ReadOnly)) // a missing text leaves its tab empty
        view->setPlainText(QString::fromUtf8(file.readAll()));
    return view;
}

} // namespace

std::unique_ptr<QDialog> createAboutBox(QWidget *parent)
{
    // The returned pointer owns the dialog even though it also has a Qt parent; deleting it first
    // takes it off the parent's list of children.
    auto dialog = std::make_unique<QDialog>(parent);
    // The about box speaks in the main window's translation context.
    dialog->setWindowTitle(QCoreApplication::translate("orva::sender::SenderWindow", "정보"));
    auto *layout = new QVBoxLayout(dialog.get());

    auto *title = new QLabel(QCoreApplication::translate("orva::sender::SenderWindow", "ORVA 화면 보내기 %1")
                                 .arg(QLatin1String(kApplicationVersion)));
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    auto *description = new QLabel(
        QCoreApplication::translate("orva::sender::SenderWindow",
                                    "이 컴퓨터의 화면을 Open Media Transport(OMT)로 같은 네트워크의 ORVA에 보냅니다."));
    description->setWordWrap(true);
    layout->addWidget(description);

    auto *tabs = new QTabWidget;
    for (const LicenceTab &tab : kLicenceTabs)
        tabs->addTab(licenceView(tab.resource), QString::fromLatin1(tab.title));
    layout->addWidget(tabs, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so a click on it arrives as rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);

    dialog->resize(620, 460);
    return dialog;
}

void showAbout(QWidget *parent)
{
    // The temporary pointer lives until the end of this statement, so the dialog is destroyed
    // after exec returns.
    createAboutBox(parent)->exec();
}

} // namespace orva::sender
