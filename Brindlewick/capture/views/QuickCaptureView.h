#pragma once

#include "Brindlewick/style/palette/GlanceTheme.h"

#include <QPointer>
#include <QWidget>

class AttachmentChip;
class CaptureIconButton;
class CaptureTextView;
class ChipThumbnails;
class GlanceTextButton;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QuickCaptureModel;
class Waveform;

// The card that fills the capture panel, 640 wide: brand mark, the editor
// or (while recording) the recording row, the attach, record and save
// buttons, the attachment chips, the error line, the key hints and the
// "Captured" overlay; it takes dropped files. Everything it shows comes from
// the model and every control calls the model or one of its callbacks. The
// panel's owner builds it again when the theme changes.
class QuickCaptureView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 640;
    static constexpr qreal cornerRadius = 16;

    QuickCaptureView(QuickCaptureModel* model, GlanceTheme theme, QWidget* parent = nullptr);
    ~QuickCaptureView() override;

    GlanceTheme theme() const { return m_theme; }
    int reportedHeight() const { return m_reportedHeight; }
    bool isDropTargeted() const { return m_dropTargeted; }
    CaptureTextView* editor() const { return m_editor; }
    QWidget* recordingRow() const { return m_recordingRow; }
    CaptureIconButton* attachButton() const { return m_attach; }
    CaptureIconButton* recordButton() const { return m_record; }
    QAbstractButton* saveButton() const { return m_save; }
    CaptureIconButton* discardButton() const { return m_discard; }
    QWidget* chipArea() const { return m_chips; }
    QLabel* errorLine() const { return m_error; }
    QLabel* clock() const { return m_clock; }
    QWidget* savedOverlay() const { return m_saved; }
    GlanceTextButton* signInButton() const { return m_signIn; }
    // The key hints as shown, e.g. {"RETURN", "Save"}, in order.
    QList<QPair<QString, QString>> keyHints() const;

Q_SIGNALS:
    // The card's height, on every change, shown or not.
    void heightChanged(int height);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    void refresh();
    void refreshChips();
    void refreshHints();
    void refreshRecording();
    void refitHeight();
    void setDropTargeted(bool targeted);

    QPointer<QuickCaptureModel> m_model;
    GlanceTheme m_theme;
    ChipThumbnails* m_thumbnails = nullptr;
    int m_reportedHeight = -1;
    bool m_dropTargeted = false;

    CaptureTextView* m_editor = nullptr;
    QWidget* m_recordingRow = nullptr;
    QLabel* m_clock = nullptr;
    Waveform* m_waveform = nullptr;
    CaptureIconButton* m_discard = nullptr;
    CaptureIconButton* m_attach = nullptr;
    CaptureIconButton* m_record = nullptr;
    QAbstractButton* m_save = nullptr;
    QWidget* m_chips = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_hintBar = nullptr;
    QHBoxLayout* m_hints = nullptr;
    GlanceTextButton* m_signIn = nullptr;
    QWidget* m_saved = nullptr;
    QWidget* m_border = nullptr;
};
