#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orva::sender {

class OrvaLink;

// The account-link panel of the main window: pairing by device PIN and removing the pairing
// again. A pure view of the link: every refresh rebuilds it from the link's state, so it
// keeps nothing between refreshes. Its texts belong to the window's translation context.
class LinkPanel : public QFrame
{
    Q_DECLARE_TR_FUNCTIONS(orva::sender::SenderWindow)
public:
    explicit LinkPanel(QWidget *parent);

    // Hidden, and refreshLink does nothing, while no link is attached.
    void setLink(OrvaLink *link);
    void refreshLink();

private:
    void pair();
    void askToForget();

    QPointer<OrvaLink> m_link;
    QLabel *m_heading = nullptr;
    QLabel *m_state = nullptr;
    QWidget *m_pinRow = nullptr;
    QLineEdit *m_pin = nullptr;
    QPushButton *m_pairButton = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_forgetButton = nullptr;
};

} // namespace orva::sender
