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
    auto* layout = new QGridLayout(this);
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
        auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(kind.displayName.toHtmlEscaped()), this);
        auto* description = new QLabel(kind.description, this);
        description->setWordWrap(true);
        auto* add = new QPushButton(tr("Add to Desktop"), this);
        connect(add, &QPushButton::clicked, this, [this, host, kind = kind.kind] { host->add(kind, screen()); });
        layout->addWidget(preview, 0, column, Qt::AlignBottom);
        layout->addWidget(name, 1, column);
        layout->addWidget(description, 2, column);
        layout->addWidget(add, 3, column);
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
