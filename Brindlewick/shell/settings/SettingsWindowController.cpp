#include "Brindlewick/shell/settings/SettingsWindowController.h"

#include "Brindlewick/style/theme/ThemeController.h"
#include "platform/ActivationObserver.h"
#include "platform/LoginItem.h"
#include "platform/NotificationCenter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// Esc and Ctrl+W close the window, as they close any dialog. They arrive
// here only when nothing in the form took them: the shortcut field takes
// them while it records, and a window-wide shortcut of the same keys acts
// before this. Its size is fixed to its layout's at `width`, again after
// every change of the layout's content.
class SettingsWindow final : public QWidget {
public:
    explicit SettingsWindow(int width)
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
        , m_width(width)
    {
    }

    void fitContent()
    {
        QLayout* content = layout();
        if (!content)
            return;
        const int width = std::max(m_width, content->totalMinimumSize().width());
        const int height = content->hasHeightForWidth() ? content->totalHeightForWidth(width)
                                                        : content->totalSizeHint().height();
        setFixedSize(width, height);
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        // Posted when a row appears or goes, or a text changes its lines.
        if (event->type() == QEvent::LayoutRequest)
            fitContent();
        return handled;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel) || event->matches(QKeySequence::Close)) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    int m_width;
};

} // namespace

SettingsWindowController::SettingsWindowController(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
    if (!m_hooks.theme)
        m_hooks.theme = [] { return glanceThemeCurrent(); };
    platform::NotificationCenter::defaultCenter().observe(ThemeController::didChangeNotification, this,
                                                          [this](const QVariant&) { applyTheme(); });
    connect(&ThemeController::shared(), &ThemeController::effectiveAppearanceChanged, this,
            &SettingsWindowController::applyTheme, Qt::QueuedConnection);
}

SettingsWindowController::~SettingsWindowController()
{
    delete m_window.data();
}

void SettingsWindowController::show()
{
    if (!m_window)
        makeWindow();
    applyTheme();
    if (!m_window->isVisible())
        centre();
    if (m_hooks.activateApplication)
        m_hooks.activateApplication();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindowController::makeWindow()
{
    std::unique_ptr<platform::LoginItem> item = m_hooks.makeLoginItem ? m_hooks.makeLoginItem() : nullptr;
    auto loginItem = std::make_unique<LoginItemModel>(std::move(item));

    // A dialog, titled and closable only: no minimise or maximise button, a
    // fixed size that fits the form.
    auto* window = new SettingsWindow(width);
    window->setObjectName(QStringLiteral("settings"));
    window->setWindowTitle(tr("Settings"));
    m_view = new SettingsView(m_hooks.form, std::move(loginItem));
    m_view->setTheme(m_hooks.theme());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    window->fitContent();

    // The window opens with the focus on the form itself, not in the field:
    // the field records only once the user moves into it.
    m_view->setFocusPolicy(Qt::ClickFocus);
    m_view->setFocus(Qt::OtherFocusReason);

    auto* activation = new platform::ActivationObserver(window);
    LoginItemModel* model = &m_view->loginItem();
    connect(activation, &platform::ActivationObserver::becameActive, model, &LoginItemModel::refreshStatus);

    m_window = window;
    if (m_hooks.windowMade)
        m_hooks.windowMade(window);
    centre();
}

void SettingsWindowController::applyTheme()
{
    if (m_view)
        m_view->setTheme(m_hooks.theme());
}

void SettingsWindowController::centre()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(available.center());
    m_window->move(frame.topLeft());
}
