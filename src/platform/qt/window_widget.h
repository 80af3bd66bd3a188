// The main window on screen: one frameless top-level QWidget that shows the core's canvas and
// pushes mouse, key and drop input into window::MainWindow.
#pragma once

#include <QPoint>
#include <QWidget>

#include "platform/ports.h"
#include "window/main_window.h"

class QDropEvent;

namespace platform::qt {

class WindowWidget final : public QWidget {
 public:
  WindowWidget();

  // Routes input to `mainWindow` and paints its canvas; null detaches (after the window has
  // been destroyed nothing reaches the core any more).
  void Attach(window::MainWindow* mainWindow);
  window::MainWindow* attached() const { return main_; }

  // Creates the native window without showing it, untitled; ShowCentred does this itself when
  // it has not been done.
  void CreateUnmapped();

  // Places the window centred on the primary screen, shows it and makes it active.
  void ShowCentred();

  // Moves the window with the pointer until the left button is released: through the window
  // manager where it offers that, otherwise by following the pointer ourselves.
  void StartMove();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The canvas shows no keyboard focus: gaining or losing it repaints nothing (QWidget's own
  // handlers repaint the whole window, a second full paint right after the first one).
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  window::MainWindow* live() const;
  void PressAt(QMouseEvent* event, bool doubleClick);
  // The core's effect for a drag event, the drag offering a file list or not.
  window::DropEffect EffectOf(const QDropEvent& event, bool offersFileList) const;
  void AnswerDrag(QDropEvent* event);

  window::MainWindow* main_ = nullptr;
  // The drag now over the window offers a list of files: set at its enter, cleared when it
  // leaves or drops.
  bool dragOffersFiles_ = false;
  // The manual move: where the pointer grabbed the window, relative to its top-left corner.
  bool followingPointer_ = false;
  QPoint grabOffset_;
  QPoint lastGlobalPointer_;
};

}  // namespace platform::qt
