#include "Brindlewick/shell/web/BWWebPage.h"

#include "Brindlewick/shell/web/WebPolicy.h"

BWWebPage::BWWebPage(QWebEngineProfile* profile, WebPolicy* policy, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_policy(policy)
{
}

bool BWWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Only a load the application starts itself counts as typed; the page's
    // own navigations never do.
    return m_policy && m_policy->decideNavigationAction(url, isMainFrame, type == NavigationTypeTyped);
}

QWebEnginePage* BWWebPage::createWindow(WebWindowType)
{
    // New windows are handled by `newWindowRequested`; the page never gets one.
    return nullptr;
}

QStringList BWWebPage::chooseFiles(FileSelectionMode mode, const QStringList&, const QStringList&)
{
    return m_policy ? m_policy->chooseFiles(mode) : QStringList();
}

void BWWebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    if (m_policy)
        m_policy->alert(securityOrigin, msg);
}

bool BWWebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return m_policy && m_policy->confirm(securityOrigin, msg);
}

bool BWWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    // Prompts are not offered: the page gets no answer.
    return false;
}

void BWWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&)
{
    // The page's console may hold tokens and the user's data: never logged.
}
