#pragma once
// The frame of a designed window: the caption bar with the window's title and the border that the
// running program's window will have, drawn around the window's client area on the designer surface.
// A window whose `sysframe` is "0" runs without frame and caption bar, and so has none here either;
// `sizeable` "0" (a fixed dialog frame) shows only the close button.

#include <QPoint>
#include <QPointer>
#include <QWidget>

class TXMLNode;

class TWindowFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 4;

    explicit TWindowFrame(QWidget* surface);

    // Takes the frame style from the WINDOW element (`sysframe`, `sizeable`).
    void SetStyle(const TXMLNode& window);
    // Where the client area starts, relative to the frame's top-left corner: below the caption bar and
    // inside the border; (0, 0) without a frame.
    QPoint ClientOffset() const;
    int CaptionHeight() const;
    bool HasFrame() const { return framed_; }

    // Draws around `client` from now on, following its moves, resizes and title.
    void Follow(QWidget* client);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitToClient();

    QPointer<QWidget> client_;
    bool framed_ = true;
    bool sizeable_ = true;
};
