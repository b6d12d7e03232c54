#include "ResultWindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextBrowser>
#include <algorithm>
#include <cmath>

#include "MarkupPreview.h"
#include "SettingsStore.h"

namespace {

// 7755 x 6570 twips at 15 twips per pixel.
constexpr QSize kFirstClientSize(517, 438);

constexpr const char* kApplication = "Convert";
constexpr const char* kSection = "Result";
constexpr const char* kGeometryKey = "Geometry";

}  // namespace

ResultWindow::ResultWindow(SettingsStore* store)
    : store_(store),
      tabs_(new QTabWidget(this)),
      txtResult_(new QPlainTextEdit),
      txtPreview_(new QTextBrowser),
      cmdCopy_(new QPushButton("&Copy")) {
  setObjectName("frmResult");
  setWindowTitle("Result");
  setAttribute(Qt::WA_DeleteOnClose);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

  txtResult_->setObjectName("txtResult");
  txtResult_->setFont(fixed);
  txtResult_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtResult_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtResult_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtResult_->setContextMenuPolicy(Qt::CustomContextMenu);
  txtResult_->installEventFilter(this);
  connect(txtResult_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    ShowContextMenu(txtResult_, txtResult_->createStandardContextMenu(position), position);
  });

  txtPreview_->setObjectName("txtPreview");
  txtPreview_->document()->setDefaultFont(fixed);
  txtPreview_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtPreview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A link in a script's markup is something to look at here, not to follow.
  txtPreview_->setOpenLinks(false);
  txtPreview_->setContextMenuPolicy(Qt::CustomContextMenu);
  txtPreview_->installEventFilter(this);
  connect(txtPreview_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    ShowContextMenu(txtPreview_, txtPreview_->createStandardContextMenu(position), position);
  });

  tabs_->setObjectName("tabResult");
  tabs_->addTab(txtResult_, "&Markup");
  tabs_->addTab(txtPreview_, "&Preview");
  cmdCopy_->setObjectName("cmdCopy");
  cmdCopy_->setToolTip("Copy the whole result");
  tabs_->setCornerWidget(cmdCopy_, Qt::TopRightCorner);
  connect(cmdCopy_, &QPushButton::clicked, this, &ResultWindow::CopyAll);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  const QString stored = store_ ? store_->Read(kApplication, kSection, kGeometryKey, QString()) : QString();
  if (stored.isEmpty() || !restoreGeometry(QByteArray::fromBase64(stored.toLatin1()))) resize(kFirstClientSize);
}

void ResultWindow::SetResult(const QString& text) {
  result_ = text;
  txtResult_->setPlainText(text);
  txtResult_->document()->setModified(false);
  txtPreview_->setHtml(KindOf(text) == MarkupKind::Html ? text : BbCodeToHtml(text));
  FitPreviewWidth();
}

// The page is as wide as the window or as the longest unbroken line, whichever is wider: lines
// wrap where the markup lets them, and a separator spans the page as in a browser (Qt's no-wrap
// mode leaves a rule without a width to span).
void ResultWindow::FitPreviewWidth() {
  txtPreview_->setLineWrapMode(QTextEdit::NoWrap);
  const int widest = static_cast<int>(std::ceil(txtPreview_->document()->idealWidth()));
  const int page = std::max(txtPreview_->viewport()->width(), widest);
  txtPreview_->setLineWrapMode(QTextEdit::FixedPixelWidth);
  txtPreview_->setLineWrapColumnOrWidth(page);
}

QString ResultWindow::Result() const {
  if (!txtResult_->document()->isModified()) return result_;
  QString edited = txtResult_->document()->toRawText();
  edited.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return edited;
}

void ResultWindow::CopyAll() const {
  const QString markup = Result();
  auto* data = new QMimeData;
  data->setText(markup);
  if (KindOf(result_) == MarkupKind::Html) data->setHtml(AsciiHtml(markup));
  QGuiApplication::clipboard()->setMimeData(data);
}

void ResultWindow::ShowPreview() { tabs_->setCurrentWidget(txtPreview_); }

void ResultWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  tabs_->setGeometry(rect());
}

void ResultWindow::closeEvent(QCloseEvent* event) {
  SaveGeometry();
  QWidget::closeEvent(event);
}

void ResultWindow::SaveGeometry() {
  if (store_) store_->Write(kApplication, kSection, kGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
}

// Ctrl+C without a selection copies the whole result: that is what the window is opened for.
bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtPreview_ && event->type() == QEvent::Resize) FitPreviewWidth();
  if ((watched == txtResult_ || watched == txtPreview_) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool selected = watched == txtResult_ ? txtResult_->textCursor().hasSelection()
                                                : txtPreview_->textCursor().hasSelection();
    if (key->matches(QKeySequence::Copy) && !selected) {
      CopyAll();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ResultWindow::ShowContextMenu(QWidget* box, QMenu* menu, const QPoint& position) {
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copyAll = new QAction("Copy &All", menu);
  copyAll->setObjectName("actionCopyAll");
  connect(copyAll, &QAction::triggered, this, &ResultWindow::CopyAll);
  menu->insertAction(menu->actions().value(0), copyAll);
  menu->popup(box->mapToGlobal(position));
}
