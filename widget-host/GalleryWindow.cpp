#include "widget-host/GalleryWindow.h"

#include "widget-host/WidgetHost.h"
#include "widget-host/WidgetRenderer.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace host {

GalleryWindow::GalleryWindow(WidgetHost* host, QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Widget Gallery"));
    // The widgets' own card, ink and faces, not the desktop's grey.
    const platform::WidgetStyle style = host->bundle()->style(host->scheme());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, style.background);
    colours.setColor(QPalette::WindowText, style.text);
    setPalette(colours);
    setAutoFillBackground(true);
    const QString buttonSheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                               " border-radius: 14px; padding: 6px 16px; }")
                                    .arg(style.buttonFill.name(), style.buttonText.name());

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(8);
    int column = 0;
    for (const platform::WidgetKind& kind : host->bundle()->kinds()) {
        const std::shared_ptr<platform::WidgetProvider> provider = host->bundle()->provider(kind.kind);
        const std::shared_ptr<platform::WidgetView> view = host->bundle()->view(kind.kind);
        auto* preview = new QLabel(this);
        if (provider && view) {
            const platform::WidgetEntryPtr entry = provider->snapshot(true);
            preview->setPixmap(
                QPixmap::fromImage(renderWidget(*view, *entry, kind.family, host->scheme(), devicePixelRatioF())));
        }
        auto* name = new QLabel(kind.displayName, this);
        name->setFont(style.title);
        auto* description = new QLabel(kind.description, this);
        description->setFont(style.body);
        QPalette secondary = colours;
        secondary.setColor(QPalette::WindowText, style.secondaryText);
        description->setPalette(secondary);
        description->setWordWrap(true);
        // Wrapped under its preview, with the height its lines need.
        description->setFixedWidth(familySize(kind.family).width());
        description->setMinimumHeight(description->heightForWidth(description->width()));
        auto* add = new QPushButton(tr("Add to Desktop"), this);
        add->setFont(style.button);
        add->setStyleSheet(buttonSheet);
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QPushButton::clicked, this, [this, host, kind = kind.kind] { host->add(kind, screen()); });
        layout->addWidget(preview, 0, column, Qt::AlignBottom | Qt::AlignLeft);
        layout->addWidget(name, 1, column, Qt::AlignLeft);
        layout->addWidget(description, 2, column, Qt::AlignTop | Qt::AlignLeft);
        layout->addWidget(add, 3, column, Qt::AlignLeft);
        ++column;
    }
}

void GalleryWindow::showFor(WidgetHost* host)
{
    static QPointer<GalleryWindow> gallery;
    if (!gallery) {
        gallery = new GalleryWindow(host);
        gallery->setAttribute(Qt::WA_DeleteOnClose);
    }
    gallery->show();
    gallery->raise();
}

} // namespace host
