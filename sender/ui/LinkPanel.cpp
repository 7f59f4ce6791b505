/*
 * Shows how the account link stands and passes the user's wishes back to it. Pairing and
 * forgetting only call the link; the results come back through its changed and pairFinished
 * signals, upon which refreshLink rewrites the texts and decides which rows are visible and
 * enabled. The link is not owned: the guarded pointer turns null when the link is destroyed, so
 * the methods test it before use.
 */
#include "sender/ui/LinkPanel.h"

#include "sender/link/OrvaLink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace orva::sender {

namespace {

// Wider than the 8 characters the hint speaks of, so a PIN typed with spaces between its groups
// still fits.
constexpr int kMaxPinLength = 24;

} // namespace

LinkPanel::LinkPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);

    m_heading = new QLabel(this);
    m_heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(m_heading);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("linkState"));
    m_state->setWordWrap(true);
    // The account label and the error texts come from the server: never read as markup.
    m_state->setTextFormat(Qt::PlainText);
    column->addWidget(m_state);

    m_pinRow = new QWidget(this);
    auto *pinRow = new QHBoxLayout(m_pinRow);
    pinRow->setContentsMargins(0, 0, 0, 0);
    // The application's text colour covers the palette's disabled one; while pairing the
    // row must look as locked as it is.
    m_pinRow->setStyleSheet(QStringLiteral("QLineEdit:disabled, QPushButton:disabled { color: #5d646c; }"));
    m_pin = new QLineEdit(m_pinRow);
    m_pin->setObjectName(QStringLiteral("devicePin"));
    m_pin->setMaxLength(kMaxPinLength);
    m_pin->setPlaceholderText(QStringLiteral("H4TR W9CN"));
    m_pin->setMinimumWidth(150);
    m_pairButton = new QPushButton(m_pinRow);
    m_pairButton->setObjectName(QStringLiteral("pairButton"));
    pinRow->addWidget(m_pin, 1);
    pinRow->addWidget(m_pairButton);
    column->addWidget(m_pinRow);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("dim"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #f0a33a;"));
    column->addWidget(m_error);

    auto *forgetRow = new QHBoxLayout;
    m_forgetButton = new QPushButton(this);
    m_forgetButton->setObjectName(QStringLiteral("forgetButton"));
    forgetRow->addStretch();
    forgetRow->addWidget(m_forgetButton);
    column->addLayout(forgetRow);

    connect(m_pairButton, &QPushButton::clicked, this, &LinkPanel::pair);
    // Enter goes through the button and so shares its lock: click does nothing while the button is
    // disabled during pairing.
    connect(m_pin, &QLineEdit::returnPressed, m_pairButton, &QPushButton::click);
    connect(m_forgetButton, &QPushButton::clicked, this, &LinkPanel::askToForget);
    // The translated texts are set by refreshLink alone, so at this point the labels and buttons
    // are still blank.
    hide();
}

void LinkPanel::setLink(OrvaLink *link)
{
    // Cuts the signals from the old link to this panel. Without this, attaching the same link
    // again would run the handlers twice per signal, and a replaced link could still trigger
    // refreshes.
    if (m_link)
        m_link->disconnect(this);
    m_link = link;
    setVisible(link != nullptr);
    if (!link)
        return;
    connect(link, &OrvaLink::changed, this, &LinkPanel::refreshLink);
    connect(link, &OrvaLink::pairFinished, this, [this](bool ok) {
        // Only a successful pairing clears the field; after a failure the typed PIN stays there to
        // be corrected.
        if (ok)
            m_pin->clear();
        refreshLink();
    });
    // The signals report later changes only, so the present state has to be drawn once here.
    refreshLink();
}

void LinkPanel::refreshLink()
{
    const OrvaLink *link = m_link.data();
    if (!link)
        return;
    const OrvaLink::State state = link->state();
    const bool paired = link->isPaired();
    const bool pairing = state == OrvaLink::Pairing;

    // Even the fixed texts are set on each refresh: that is how the panel follows a language
    // change, since the window's retranslate calls this method.
    m_heading->setText(tr("내 ORVA에 연결"));

    // A revoked link gets its own text only while unpaired. Once paired, the choice depends on
    // whether an account label is known.
    if (!paired && state == OrvaLink::Revoked)
        m_state->setText(tr("ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요."));
    else if (!paired)
        m_state->setText(tr("기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 "
                            "나타나고, ORVA에서 고르면 바로 보내기 시작합니다."));
    else if (link->accountLabel().isEmpty())
        m_state->setText(tr("연결됨: ORVA 계정"));
    else
        m_state->setText(tr("연결됨: %1 계정의 ORVA").arg(link->accountLabel()));

    // The first match wins: sending and being watched count only while the link is online, and
    // sending outranks being watched. A link that is both shows the sending text.
    if (!paired)
        m_hint->setText(tr("ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)"));
    else if (state != OrvaLink::Online)
        m_hint->setText(tr("ORVA 서버에 연결하는 중…"));
    else if (link->remoteSending())
        m_hint->setText(tr("ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다."));
    else if (link->isWatched())
        m_hint->setText(tr("ORVA가 내 기기 목록을 보고 있습니다 (몇 초마다 이 화면의 작은 미리보기를 보냅니다)."));
    else
        m_hint->setText(tr("ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다."));

    // The pairing state alone decides between the two rows: unpaired shows the PIN row, paired
    // shows the forget button, so they are not on view together.
    m_pinRow->setVisible(!paired);
    m_pairButton->setText(pairing ? tr("연결하는 중…") : tr("연결"));
    m_pairButton->setEnabled(!pairing);
    m_pin->setEnabled(!pairing);

    m_forgetButton->setText(tr("연결 끊기"));
    m_forgetButton->setVisible(paired);

    m_error->setText(link->lastError());
    m_error->setVisible(!link->lastError().isEmpty());
}

// The PIN goes to the link as typed: the link normalises it and words its own errors.
void LinkPanel::pair()
{
    if (m_link)
        m_link->pair(m_pin->text());
}

void LinkPanel::askToForget()
{
    if (!m_link)
        return;
    // No is the default button, so pressing Enter straight away keeps the pairing.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        window(), tr("연결 끊기"),
        tr("이 PC를 ORVA 계정에서 끊을까요? ORVA의 [내 기기] 목록에서 사라지고, 다시 쓰려면 기기 PIN을 "
           "다시 넣어야 합니다."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The link may be gone by the time the question is answered.
    if (answer == QMessageBox::Yes && m_link)
        m_link->forget();
}

} // namespace orva::sender
