#include "Brindlewick/shell/settings/SettingsWindowController.h"

#include "platform/ActivationObserver.h"
#include "platform/LoginItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Esc and Ctrl+W close the window, as they close any dialog. They arrive
// here only when nothing in the form took them: the shortcut field takes
// them while it records, and a window-wide shortcut of the same keys acts
// before this.
class SettingsWindow final : public QWidget {
public:
    SettingsWindow()
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel) || event->matches(QKeySequence::Close)) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

} // namespace

SettingsWindowController::SettingsWindowController(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

SettingsWindowController::~SettingsWindowController()
{
    delete m_window.data();
}

void SettingsWindowController::show()
{
    if (!m_window)
        makeWindow();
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
    // fixed size.
    auto* window = new SettingsWindow;
    window->setObjectName(QStringLiteral("settings"));
    window->setWindowTitle(tr("Settings"));
    window->setFixedSize(width, height);

    // The form scrolls when a message makes it taller than the window; the
    // window never grows with it.
    auto* scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    m_view = new SettingsView(m_hooks.form, std::move(loginItem));
    scroll->setWidget(m_view);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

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
