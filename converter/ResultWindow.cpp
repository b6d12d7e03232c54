#include "ResultWindow.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>

namespace {

// 7755 x 6570 twips at 15 twips per pixel.
constexpr QSize kFirstClientSize(517, 438);

}  // namespace

ResultWindow::ResultWindow() : txtResult_(new QPlainTextEdit(this)) {
  setObjectName("frmResult");
  setWindowTitle("Result");
  setAttribute(Qt::WA_DeleteOnClose);
  txtResult_->setObjectName("txtResult");
  txtResult_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtResult_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtResult_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtResult_->setContextMenuPolicy(Qt::CustomContextMenu);
  txtResult_->installEventFilter(this);
  connect(txtResult_, &QWidget::customContextMenuRequested, this, &ResultWindow::ShowContextMenu);
  resize(kFirstClientSize);
}

void ResultWindow::SetResult(const QString& text) {
  result_ = text;
  txtResult_->setPlainText(text);
  txtResult_->document()->setModified(false);
}

QString ResultWindow::Result() const {
  if (!txtResult_->document()->isModified()) return result_;
  QString edited = txtResult_->document()->toRawText();
  edited.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return edited;
}

void ResultWindow::CopyAll() const { QGuiApplication::clipboard()->setText(Result()); }

void ResultWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  txtResult_->setGeometry(rect());
}

// Ctrl+C without a selection copies the whole result: that is what the window is opened for.
bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtResult_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) && !txtResult_->textCursor().hasSelection()) {
      CopyAll();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ResultWindow::ShowContextMenu(const QPoint& position) {
  QMenu* menu = txtResult_->createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copyAll = new QAction("Copy &All", menu);
  connect(copyAll, &QAction::triggered, this, &ResultWindow::CopyAll);
  menu->insertAction(menu->actions().value(0), copyAll);
  menu->popup(txtResult_->mapToGlobal(position));
}
