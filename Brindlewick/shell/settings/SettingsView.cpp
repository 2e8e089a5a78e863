/*
 * Builds the settings form and ties its controls to the capture shortcut, the login item and the
 * user defaults. The controls hold no settings of their own: a user's action goes to the model
 * behind it, and the model's change notice leads to showShortcut(), showLoginItem() or
 * showChoices(), which fill the controls again. A change made elsewhere therefore appears in the
 * same way, and a failed one shows the state that really holds. The constructor makes the sections
 * first, since the show methods use their widgets.
 */
#include "Brindlewick/shell/settings/SettingsView.h"

#include "Brindlewick/shell/settings/CaptureShortcut.h"
#include "Brindlewick/shell/settings/SettingsSection.h"
#include "Brindlewick/shell/settings/ShortcutRecorder.h"
#include "Brindlewick/store/BWSettingsKeys.h"
#include "Brindlewick/style/fonts/GlanceFonts.h"
#include "Brindlewick/style/palette/GlancePalette.h"
#include "Brindlewick/style/theme/ApplicationPalette.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int bodyPixelSize = 13;
constexpr int calloutPixelSize = 12;
constexpr int formMargin = 12;
constexpr int sectionSpacing = 8;
constexpr int rowSpacing = 4;
constexpr int recorderWidth = 180;

// A line of the callout size in the secondary colour, wrapped.
QLabel* makeCallout(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(SettingsView::calloutFont());
    // A palette role and not a fixed colour, so that setTheme() recolours the callouts along with
    // the form.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SettingsView::SettingsView(Context context, std::unique_ptr<LoginItemModel> loginItem, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_loginItem(loginItem ? std::move(loginItem) : std::make_unique<LoginItemModel>())
{
    // These two are required and used without further checks; the openLoginItems and
    // openAccountSettings callbacks may be empty and are tested before each call.
    Q_ASSERT(m_context.defaults && m_context.shortcut);
    setAutoFillBackground(true);
    setFont(bodyFont());
    // Applied here because setTheme() returns early when given the theme that m_theme already
    // holds.
    setPalette(ApplicationPalette::fromGlance(GlancePalette{m_theme}));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(formMargin, formMargin, formMargin, formMargin);
    layout->setSpacing(sectionSpacing);
    layout->addWidget(makeShortcutSection());
    layout->addWidget(makeTogglesSection());
    layout->addWidget(makeAccountSection());

    // A refusal concerns the last attempt alone, so any change of the shortcut drops it and lets
    // the shortcut's own error show again.
    connect(m_context.shortcut, &CaptureShortcut::changed, this, [this] {
        m_refusal.clear();
        showShortcut();
    });
    connect(m_loginItem.get(), &LoginItemModel::changed, this, &SettingsView::showLoginItem);
    for (const QString& key : {BWSettingsKey::showMenuBarItem, BWSettingsKey::showMeetingCountdown})
        m_context.defaults->observe(key, this, [this] { showChoices(); });

    // The connections above report later changes only, so the present state is filled in once by
    // hand.
    showShortcut();
    showLoginItem();
    showChoices();
}

// A recording in progress has the shortcut suspended, and the shortcut isn't owned by this form:
// without this it would stay ungrabbed. It therefore has to outlive the form.
SettingsView::~SettingsView()
{
    // The grab comes back if the form goes while recording.
    if (m_recorder && m_recorder->isRecording())
        m_context.shortcut->setSuspended(false);
}

void SettingsView::setTheme(GlanceTheme theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    // Every role set, so the application's own palette never shows through.
    setPalette(ApplicationPalette::fromGlance(GlancePalette{theme}));
}

QFont SettingsView::bodyFont()
{
    return glanceSansFont(bodyPixelSize);
}

QFont SettingsView::calloutFont()
{
    return glanceSansFont(calloutPixelSize);
}

bool SettingsView::storedChoice(const platform::UserDefaults& defaults, const QString& key)
{
    // A choice never stored counts as on: a missing key gives true, a stored false gives false.
    return !defaults.contains(key) || defaults.value(key).toBool();
}

QWidget* SettingsView::makeShortcutSection()
{
    auto* section = new SettingsSection(this);
    auto* rows = new QVBoxLayout(section);
    rows->setContentsMargins(section->contentsMargins());
    rows->setSpacing(rowSpacing);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    m_recorder = new ShortcutRecorder(section);
    m_recorder->setFixedWidth(recorderWidth);
    form->addRow(tr("Quick capture"), m_recorder);
    rows->addLayout(form);
    m_shortcutMessage = makeCallout(QString(), section);
    m_shortcutMessage->setObjectName(QStringLiteral("shortcutMessage"));
    rows->addWidget(m_shortcutMessage);
    rows->addWidget(makeCallout(tr("Opens quick capture from any app."), section));

    CaptureShortcut* shortcut = m_context.shortcut;
    // Recording lets go of the global key, so that pressing the present shortcut reaches the
    // recorder instead of opening the panel. The end of recording grabs it again through apply().
    connect(m_recorder, &ShortcutRecorder::recordingChanged, shortcut, &CaptureShortcut::setSuspended);
    connect(m_recorder, &ShortcutRecorder::recorded, shortcut, &CaptureShortcut::choose);
    connect(m_recorder, &ShortcutRecorder::refused, this, [this](const QKeySequence& chord) {
        const QString keys = CaptureShortcut::describe(chord);
        // Tells the two refusals apart: Ctrl+W has a modifier but belongs to windows, while a
        // plain K merely lacks one.
        m_refusal = CaptureShortcut::isWindowKey(chord[0])
            ? tr("%1 closes windows and quits apps: choose another shortcut.").arg(keys)
            : tr("%1 can't be a shortcut for every app: add Ctrl, Alt or Super.").arg(keys);
        showShortcut();
    });
    return section;
}

QWidget* SettingsView::makeTogglesSection()
{
    auto* section = new SettingsSection(this);
    auto* rows = new QVBoxLayout(section);
    rows->setContentsMargins(section->contentsMargins());
    rows->setSpacing(rowSpacing);

    m_openAtLogin = new QCheckBox(tr("Open at login"), section);
    rows->addWidget(m_openAtLogin);
    // Uses clicked, which setChecked() doesn't emit, so filling in the state can't register or
    // unregister the item. If the change fails, the model reads the status again and
    // showLoginItem() sets the box back to it.
    connect(m_openAtLogin, &QCheckBox::clicked, m_loginItem.get(), &LoginItemModel::setEnabled);

    m_approvalRow = new QWidget(section);
    auto* approval = new QHBoxLayout(m_approvalRow);
    approval->setContentsMargins(0, 0, 0, 0);
    approval->addWidget(makeCallout(tr("Allow Brindlewick in Login Items to finish turning this on."), m_approvalRow),
                        1, Qt::AlignTop);
    auto* openLoginItems = new QPushButton(tr("Open Login Items…"), m_approvalRow);
    approval->addWidget(openLoginItems, 0, Qt::AlignTop);
    connect(openLoginItems, &QPushButton::clicked, this, [this] {
        if (m_context.openLoginItems)
            m_context.openLoginItems();
    });
    rows->addWidget(m_approvalRow);

    m_loginMessage = makeCallout(QString(), section);
    m_loginMessage->setObjectName(QStringLiteral("loginMessage"));
    rows->addWidget(m_loginMessage);

    m_showMenuBarItem = new QCheckBox(tr("Show in menu bar"), section);
    rows->addWidget(m_showMenuBarItem);
    m_showMeetingCountdown = new QCheckBox(tr("Show meeting countdown in menu bar"), section);
    rows->addWidget(m_showMeetingCountdown);
    platform::UserDefaults* defaults = m_context.defaults;
    // The defaults are captured as a plain pointer and must outlive the form. Where the write is
    // observed, showChoices() follows and updates both boxes.
    connect(m_showMenuBarItem, &QCheckBox::clicked, this,
            [defaults](bool on) { defaults->setValue(BWSettingsKey::showMenuBarItem, on); });
    connect(m_showMeetingCountdown, &QCheckBox::clicked, this,
            [defaults](bool on) { defaults->setValue(BWSettingsKey::showMeetingCountdown, on); });
    return section;
}

QWidget* SettingsView::makeAccountSection()
{
    auto* section = new SettingsSection(this);
    auto* form = new QFormLayout(section);
    form->setContentsMargins(section->contentsMargins());
    m_accountSettings = new QPushButton(tr("Account Settings…"), section);
    auto* row = new QHBoxLayout;
    row->addWidget(m_accountSettings);
    // The stretch takes up the spare width, so the button keeps its natural size at the left.
    row->addStretch(1);
    form->addRow(tr("Account"), row);
    connect(m_accountSettings, &QPushButton::clicked, this, [this] {
        if (m_context.openAccountSettings)
            m_context.openAccountSettings();
    });
    return section;
}

void SettingsView::showShortcut()
{
    const CaptureShortcut& shortcut = *m_context.shortcut;
    // Shows the user's binding even when it couldn't be grabbed; the message below then says why.
    m_recorder->showBinding(shortcut.binding());
    // A refused chord was never stored, so its reason takes precedence over the error of the
    // binding still held.
    const QString message = m_refusal.isEmpty() ? shortcut.errorString() : m_refusal;
    m_shortcutMessage->setText(message);
    m_shortcutMessage->setVisible(!message.isEmpty());
}

void SettingsView::showLoginItem()
{
    {
        // Keeps the box from signalling a change that merely mirrors the model; the inner scope
        // ends the blocking straight after.
        const QSignalBlocker blocker(m_openAtLogin);
        // An item awaiting approval counts as enabled, so the box is ticked while the approval row
        // asks for the remaining step.
        m_openAtLogin->setChecked(m_loginItem->isEnabled());
    }
    m_approvalRow->setVisible(m_loginItem->status() == LoginItemModel::Status::requiresApproval);
    const std::optional<QString> message = m_loginItem->errorMessage();
    m_loginMessage->setText(message.value_or(QString()));
    m_loginMessage->setVisible(message.has_value());
}

void SettingsView::showChoices()
{
    const platform::UserDefaults& defaults = *m_context.defaults;
    const bool showItem = storedChoice(defaults, BWSettingsKey::showMenuBarItem);
    const QSignalBlocker itemBlocker(m_showMenuBarItem);
    const QSignalBlocker countdownBlocker(m_showMeetingCountdown);
    m_showMenuBarItem->setChecked(showItem);
    m_showMeetingCountdown->setChecked(storedChoice(defaults, BWSettingsKey::showMeetingCountdown));
    // The countdown is part of the menu bar item, so it is greyed out without it, but its own
    // choice is kept: with the item off and the countdown on, the box stays ticked and becomes
    // usable again once the item returns.
    m_showMeetingCountdown->setEnabled(showItem);
}
