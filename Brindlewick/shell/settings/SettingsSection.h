#pragma once

#include <QWidget>

// One group of the settings form: its rows on a rounded card in the form
// palette's card colour (AlternateBase) with a hairline border (Mid), on
// the form's background (Window); see ApplicationPalette::fromGlance.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 8;
    static constexpr int padding = 8;

    explicit SettingsSection(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
