/*
 * Builds the main window in code, keeps its controls in step with the chosen options and turns a
 * click on Convert into a shown or saved document. The controls are built first, then connected,
 * then given their start-up values, because setting a radio button at start-up relies on its
 * connected rule to enable and paint the boxes. A click gathers the controls into one request, and
 * failures come back as text for one message box. The conversion object, the last document and the
 * saved path stay in members, so that later clicks, Open and Preview can use them.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <new>

#include "ConversionCommand.h"
#include "FontList.h"
#include "QtText.h"
#include "ResultWindow.h"
#include "SelectionKeepingLineEdit.h"
#include "automation/Collection.h"
#include "vindral/Convert.h"
#include "vindral/Library.h"
#include "vindral/OpenSave.h"

namespace {

// 9555 x 8145 twips at 15 twips per pixel.
constexpr QSize kClientSize(637, 543);
// Relative to the program folder. It is both the text of the label and the part joined to that
// folder for the tooltip and for opening the page.
constexpr const char* kHomepage = "docs/index.html";

// The dialog's file types, pairs of description and patterns, each item followed by a zero
// except the last.
automation::Text FilterText(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> pairs) {
  automation::Text text;
  for (const auto& [description, patterns] : pairs) {
    // Pairs (A, *.a) and (B, *.b) become A, zero, *.a, zero, B, zero, *.b. The first pair finds
    // the text empty and gets no zero before it, and nothing follows the last.
    if (!text.empty()) text += u'\0';
    text.append(description).append(1, u'\0').append(patterns);
  }
  return text;
}

const automation::Text& InputFilter() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const automation::Text filter = FilterText({
      {u"All VB files (*.frm;*.bas;*.cls;*.ctl;*.vb)", u"*.frm;*.bas;*.cls;*.ctl;*.vb"},
      {u"Form files (.frm)", u"*.frm"},
      {u"Basic files (.bas)", u"*.bas"},
      {u"Class files (.cls)", u"*.cls"},
      {u"User defined Control Files (.ctl)", u"*.ctl"},
      {u"Other VB-files (.vb)", u"*.vb"},
  });
  return filter;
}

const automation::Text& OutputFilter() {
  static const automation::Text filter = FilterText({{u"HTML-files (.htm)", u"*.htm"}});
  return filter;
}

// One start-up step: a failure abandons the step and nothing else.
template <class Step>
void Guarded(Step step) {
  // Catches everything, so that a library that cannot be used leaves a window with an empty script
  // list instead of no window. What a step did before it failed stays done.
  try {
    step();
  } catch (...) {
  }
}

// Restores the wait cursor's predecessor however the command ends.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  // Qt keeps override cursors on a stack, one restore for each set. A copy would restore a second
  // time and take away a cursor set by someone else.
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// The typed text with LF line ends. toPlainText would also turn no-break spaces into spaces.
QString TypedText(const QPlainTextEdit& box) {
  // Raw text marks the end of a block with U+2029 and a line break within a block with U+2028.
  // Both become LF here, and SetInput later makes CR LF of them.
  QString text = box.document()->toRawText();
  text.replace(QChar::ParagraphSeparator, '\n');
  text.replace(QChar::LineSeparator, '\n');
  return text;
}

// The controls go on the returned panel and not on the frame, so that they inherit its normal
// font. The frame owns the panel.
QWidget* NewPanel(const char* name, QGroupBox* frame) {
  auto* panel = new QWidget(frame);
  panel->setObjectName(name);
  // The frame's bold caption font stops at the panel.
  QFont normal = frame->font();
  normal.setBold(false);
  panel->setFont(normal);
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(panel);
  return panel;
}

QGroupBox* NewFrame(const char* name, const char* caption, QWidget* parent) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setObjectName(name);
  QFont bold = frame->font();
  bold.setBold(true);
  frame->setFont(bold);
  return frame;
}

// The last argument is the parent in each use here, and it owns the widget. The pointers kept in
// members are therefore not deleted by hand.
template <class Widget, class... Args>
Widget* Named(const char* name, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)...);
  widget->setObjectName(name);
  return widget;
}

// The first local file among dropped ones that the conversion takes, or an empty text.
QString DroppedVbFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return QString();
  // The order of the drop decides: from readme.txt, Form1.frm and Module1.bas it takes Form1.frm
  // and ignores the others. Web links are passed over because they have no local path.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && HasAcceptedExtension(url.toLocalFile())) return url.toLocalFile();
  return QString();
}

// Files that are no VB files are refused whole, rather than dropped as their names.
bool IsDroppable(const QMimeData* data) {
  // A file drag can also offer the file names as text, so text counts only when there are no URLs.
  // A lone notes.txt thus fails both halves of the test.
  return data && (!DroppedVbFile(data).isEmpty() || (!data->hasUrls() && data->hasText()));
}

// The folder a Browse dialog starts in: that of the path in its box, when it exists; else empty,
// which leaves the dialog's own start.
QString StartingFolder(const QString& path) {
  // A blank box has to be caught first, since a blank name would resolve against the current
  // folder, which exists.
  if (path.trimmed().isEmpty()) return QString();
  // Backslashes become slashes so that Qt can split the path: src\Form1.frm gives the folder src
  // below the current one. The replacement works on a copy because it changes the string in place.
  const QDir folder = QFileInfo(QString(path).replace('\\', '/')).absoluteDir();
  return folder.exists() ? folder.absolutePath() : QString();
}

// The path as the library writes it, made absolute, for the desktop to open.
QString AbsolutePath(const QString& path) { return QFileInfo(QString(path).replace('\\', '/')).absoluteFilePath(); }

}  // namespace

// An empty createConvert selects the library's own factory. The factory is only stored here;
// ConversionObject calls it when the object is first needed.
MainWindow::MainWindow(QString programFolder, SettingsStore& store, QWidget* parent, ConvertFactory createConvert)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      programFolder_(std::move(programFolder)),
      store_(store),
      createConvert_(createConvert ? std::move(createConvert) : ConvertFactory(vindral::CreateConvert)) {
  showMessage_ = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    // Blocks until the user dismisses the box, so code after a call to ShowFailure runs only then.
    box.exec();
  };
  setObjectName("frmConvert");
  setWindowTitle("Codetint");
  setFixedSize(kClientSize);
  setAcceptDrops(true);
  BuildControls();
  ConnectOptionRules();
  StartUp();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  auto* layout = new QGridLayout(this);
  auto* frames = new QVBoxLayout;
  // The only frame with a stretch factor, so it takes the height that the other two leave over.
  frames->addWidget(BuildInputFrame(), 1);
  frames->addWidget(BuildOutputFrame());
  frames->addWidget(BuildOptionsFrame());
  layout->addLayout(frames, 0, 0);
  layout->addWidget(BuildSideColumn(), 0, 1);
  layout->setColumnStretch(0, 1);
}

QGroupBox* MainWindow::BuildInputFrame() {
  QGroupBox* frame = NewFrame("frameInput", "Input:", this);
  QWidget* panel = NewPanel("picInput", frame);
  optVBFile_ = Named<QRadioButton>("optVBFile", "&VB file:", panel);
  // Index 0 is the input row and index 1 the output row, in both txtFile_ and cmdBrowse_.
  // EnableControls and BrowseClicked depend on this pairing.
  txtFile_[0] = Named<QLineEdit>("txtFile0", panel);
  cmdBrowse_[0] = Named<QPushButton>("cmdBrowse0", "&Browse", panel);
  optText_ = Named<QRadioButton>("optText", "&Text:", panel);
  txtData_ = Named<QPlainTextEdit>("txtData", panel);
  txtData_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the box like any other control; pasted text keeps its tabs.
  txtData_->setTabChangesFocus(true);
  txtData_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(optVBFile_, 0, 0);
  grid->addWidget(txtFile_[0], 0, 1);
  grid->addWidget(cmdBrowse_[0], 0, 2);
  grid->addWidget(optText_, 1, 0, Qt::AlignTop);
  grid->addWidget(txtData_, 1, 1, 1, 2);
  grid->setRowStretch(1, 1);
  return frame;
}

QGroupBox* MainWindow::BuildOutputFrame() {
  QGroupBox* frame = NewFrame("frameOutput", "Output:", this);
  QWidget* panel = NewPanel("picOutput", frame);
  optSaveFile_ = Named<QRadioButton>("optSaveFile", "&Save to:", panel);
  txtFile_[1] = Named<QLineEdit>("txtFile1", panel);
  cmdBrowse_[1] = Named<QPushButton>("cmdBrowse1", "Brows&e", panel);
  optShowInForm_ = Named<QRadioButton>("optShowInForm", "Show &result in form", panel);
  // No output button is checked yet, so the row starts in the state that OutputOptionClicked gives
  // it while "Save to:" is clear.
  txtFile_[1]->setEnabled(false);
  PaintEditable(*txtFile_[1], false);
  cmdBrowse_[1]->setEnabled(false);
  // Where the last conversion was saved, with the way to open it; the row keeps its place empty.
  lblSaved_ = Named<QLabel>("lblSaved", panel);
  lblSaved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  cmdOpenSaved_ = Named<QPushButton>("cmdOpenSaved", "&Open", panel);
  cmdPreview_ = Named<QPushButton>("cmdPreview", "Previe&w", panel);
  for (QWidget* control : std::initializer_list<QWidget*>{lblSaved_, cmdOpenSaved_, cmdPreview_}) {
    QSizePolicy policy = control->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    control->setSizePolicy(policy);
    control->hide();
  }
  // The label's width no longer follows its text, so a long path cannot push the two buttons
  // aside. ShowSaved shortens the text to suit.
  lblSaved_->setSizePolicy(QSizePolicy::Ignored, lblSaved_->sizePolicy().verticalPolicy());

  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(optSaveFile_, 0, 0);
  grid->addWidget(txtFile_[1], 0, 1);
  grid->addWidget(cmdBrowse_[1], 0, 2);
  grid->addWidget(optShowInForm_, 1, 0, 1, 3);
  auto* saved = new QHBoxLayout;
  saved->addWidget(lblSaved_, 1);
  saved->addWidget(cmdOpenSaved_);
  saved->addWidget(cmdPreview_);
  grid->addLayout(saved, 2, 0, 1, 3);
  return frame;
}

QGroupBox* MainWindow::BuildOptionsFrame() {
  QGroupBox* frame = NewFrame("frameOptions", "Options:", this);
  QWidget* panel = NewPanel("picOptions", frame);
  auto* lblFont = Named<QLabel>("lblFont", "&Font:", panel);
  cmbFont_ = Named<QComboBox>("cmbFont", panel);
  lblFont->setBuddy(cmbFont_);
  auto* lblType = Named<QLabel>("lblType", "Co&nversion:", panel);
  cmbConversion_ = Named<QComboBox>("cmbConversion", panel);
  lblType->setBuddy(cmbConversion_);
  auto* lblTab = Named<QLabel>("lblTab", "T&ab to:", panel);
  // Four no-break spaces, because HTML would collapse ordinary ones into a single space.
  txtTab_ = Named<SelectionKeepingLineEdit>("txtTab", QString(4, QChar(0xA0)), panel);
  lblTab->setBuddy(txtTab_);
  chkProcSep_ = Named<QCheckBox>("chkProcSep", "&Procedure Seperator", panel);
  chkProcSep_->setCheckState(Qt::Checked);
  // A greyed state comes only from the store; the user's clicks toggle between two states.
  connect(chkProcSep_, &QCheckBox::clicked, chkProcSep_, [this] { chkProcSep_->setTristate(false); });
  chkLineNumbers_ = Named<QCheckBox>("chkLineNumbers", "&Line numbers", panel);
  // Keeps a long font or script name from widening the box, which matters in a window of fixed
  // size.
  cmbFont_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cmbConversion_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(lblFont, 0, 0);
  grid->addWidget(cmbFont_, 0, 1);
  grid->addWidget(lblType, 1, 0);
  grid->addWidget(cmbConversion_, 1, 1);
  grid->addWidget(lblTab, 2, 0);
  grid->addWidget(txtTab_, 2, 1);
  auto* checks = new QHBoxLayout;
  checks->addWidget(chkProcSep_);
  checks->addWidget(chkLineNumbers_);
  checks->addStretch(1);
  grid->addLayout(checks, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  return frame;
}

QWidget* MainWindow::BuildSideColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(100);
  cmdConvert_ = Named<QPushButton>("cmdConvert", "&Convert", column);
  cmdExit_ = Named<QPushButton>("cmdExit", "E&xit", column);
  // Painted as the default; Enter in a one-line box reaches it through keyPressEvent, and
  // Enter on another focused button presses that one.
  cmdConvert_->setDefault(true);
  // Outside a dialog a push button answers Enter only with this flag or as the default. Without
  // it, Enter on a focused Exit button would travel on to keyPressEvent and start a conversion.
  cmdExit_->setAutoDefault(true);
  lblAuthor_ = Named<QLabel>("lblAuthor", "The Codetint authors", column);
  lblAuthor_->setAlignment(Qt::AlignCenter);
  lblAuthor_->setWordWrap(true);
  lblHomepage_ = Named<QLabel>("lblHomepage", kHomepage, column);
  lblHomepage_->setAlignment(Qt::AlignCenter);
  lblHomepage_->setCursor(Qt::CrossCursor);
  lblHomepage_->setToolTip(QUrl::fromLocalFile(programFolder_ + "/" + kHomepage).toString());
  QPalette blue = lblHomepage_->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  lblHomepage_->setPalette(blue);
  // A label has no clicked signal, so its mouse release is picked up in eventFilter.
  lblHomepage_->installEventFilter(this);

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->addWidget(cmdConvert_);
  layout->addWidget(cmdExit_);
  layout->addStretch(1);
  layout->addWidget(lblAuthor_);
  layout->addWidget(lblHomepage_);
  return column;
}

void MainWindow::ConnectOptionRules() {
  // Selecting a button runs its rule; the button that is cleared by it runs nothing.
  const auto onSelect = [this](QRadioButton* button, void (MainWindow::*rule)()) {
    // A switch from one button to the other emits toggled twice, once for each. Only the one that
    // became checked passes the test, so the rule runs once.
    connect(button, &QRadioButton::toggled, this, [this, rule](bool selected) {
      if (selected) (this->*rule)();
    });
  };
  // Radio buttons exclude each other when they share a parent. Each pair sits on its own panel, so
  // the input choice and the output choice are independent.
  onSelect(optVBFile_, &MainWindow::InputOptionClicked);
  onSelect(optText_, &MainWindow::InputOptionClicked);
  onSelect(optSaveFile_, &MainWindow::OutputOptionClicked);
  onSelect(optShowInForm_, &MainWindow::OutputOptionClicked);
  connect(cmdConvert_, &QPushButton::clicked, this, &MainWindow::ConvertClicked);
  connect(cmdExit_, &QPushButton::clicked, this, &MainWindow::ExitClicked);
  for (int index = 0; index < 2; ++index) {
    cmdBrowse_[index]->setAutoDefault(true);
    // The index is captured by value, since the loop variable is gone by the time of a click.
    connect(cmdBrowse_[index], &QPushButton::clicked, this, [this, index] { BrowseClicked(index); });
  }
  cmdOpenSaved_->setAutoDefault(true);
  cmdPreview_->setAutoDefault(true);
  connect(cmdOpenSaved_, &QPushButton::clicked, this, &MainWindow::OpenSaved);
  connect(cmdPreview_, &QPushButton::clicked, this, &MainWindow::PreviewClicked);
  // Boxes that take a text drop themselves still hand a dropped VB file to the window.
  for (QWidget* box : std::initializer_list<QWidget*>{txtData_->viewport(), txtFile_[0], txtFile_[1], txtTab_})
    box->installEventFilter(this);
}

void MainWindow::StartUp() {
  // Tries to create the object early. If that fails, ListScripts tries again, and so does each
  // later use.
  Guarded([this] { ConversionObject(); });
  Guarded([this] { ListScripts(); });
  Guarded([this] {
    if (cmbConversion_->count() > 0) cmbConversion_->setCurrentIndex(0);
  });
  Guarded([this] { FillFontList(*cmbFont_); });
  // Comes after both lists are filled, because a stored choice can only be selected among entries
  // that exist. The script selected just before is the default that remains if nothing replaces
  // it.
  RestoreSettings();
  // Completes the pair after the restore: with "VB file:" clear this checks "Text:" and so runs
  // its rule, and with it checked the call changes nothing. The output pair is completed in the
  // same way.
  Guarded([this] { optText_->setChecked(!optVBFile_->isChecked()); });
  Guarded([this] { optShowInForm_->setChecked(!optSaveFile_->isChecked()); });
  Guarded([this] { txtTab_->setSelection(0, static_cast<int>(txtTab_->text().size())); });
}

// Adds to the list without clearing it, so a second call on a filled list would double the
// entries. ConvertClicked therefore calls it only when the count is 0.
void MainWindow::ListScripts() {
  vindral::Convert& convert = ConversionObject();
  // The subfolder is appended without a separator, so this relies on ValidPath to end the folder
  // with one.
  const automation::Text folder = convert.ValidPath(ToText(programFolder_)) + u"Scripts\\";
  const automation::Ref<automation::Collection> names = convert.GetFolderList(folder, u"*.vbs", 0);
  for (int32_t position = 1; position <= names->Count(); ++position)
    cmbConversion_->addItem(ToQString(names->Item(automation::Variant(position)).ToText()));
}

void MainWindow::EnableControls(bool value, int index) {
  // The bounds-checked access raises for an index other than 0 or 1 instead of touching memory
  // outside the array.
  QLineEdit& path = *txtFile_.at(static_cast<size_t>(index));
  path.setEnabled(value);
  // The state is read back instead of reusing `value`, because a box inside a disabled parent
  // stays disabled. Colour and Browse button then follow what really holds.
  PaintEditable(path, path.isEnabled());
  cmdBrowse_.at(static_cast<size_t>(index))->setEnabled(path.isEnabled());
}

// Exactly one of the two inputs accepts typing afterwards. The disabled one keeps its contents, so
// switching back and forth loses nothing.
void MainWindow::InputOptionClicked() {
  const bool fromFile = optVBFile_->isChecked();
  EnableControls(fromFile, 0);
  txtData_->setEnabled(!fromFile);
  PaintEditable(*txtData_, !fromFile);
}

// Reading one button is enough, since the other is its opposite.
void MainWindow::OutputOptionClicked() { EnableControls(optSaveFile_->isChecked(), 1); }

// A box that accepts input has the window background, one that does not the button face.
void MainWindow::PaintEditable(QWidget& box, bool editable) {
  // Taken from the application and not from the box, whose own base colour an earlier call has
  // already replaced and could not give back.
  const QPalette desktop = QApplication::palette();
  const QColor colour = desktop.color(editable ? QPalette::Base : QPalette::Button);
  QPalette palette = box.palette();
  palette.setColor(QPalette::Base, colour);
  box.setPalette(palette);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblHomepage_ && event->type() == QEvent::MouseButtonRelease) {
    OpenHomepage();
    return true;
  }
  // Everything else watched is a text box. Only drags that hold a VB file are intercepted; for
  // others the switch is left and the box handles the text itself.
  if (watched != lblHomepage_) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // The cast holds for both cases, as QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedVbFile(drag->mimeData()).isEmpty()) break;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DroppedVbFile(drop->mimeData()).isEmpty()) break;
        // Called directly, because returning true ends the event here and dropEvent would not see
        // it.
        Drop(drop->mimeData());
        drop->acceptProposedAction();
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Reached only when the focused control left the key alone; the multi-line box uses Enter for a
  // new line. Enter on the number pad carries KeypadModifier, which the mask ignores, while
  // Ctrl+Enter or Shift+Enter falls through to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & ~(Qt::KeypadModifier))) {
    if (cmdConvert_->isEnabled()) cmdConvert_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Unless the drag is accepted on entry, Qt sends the window neither its moves nor its drop.
  if (IsDroppable(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (IsDroppable(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (Drop(event->mimeData())) event->acceptProposedAction();
}

bool MainWindow::Drop(const QMimeData* data) {
  // Tested again here because the event filter calls this as well as dropEvent. A false result
  // leaves the drop unaccepted.
  if (!IsDroppable(data)) return false;
  const QString file = DroppedVbFile(data);
  if (!file.isEmpty()) {
    // Checking the button runs its rule, which enables the path box for the file name set next. A
    // VB file takes precedence over text in the same drop.
    optVBFile_->setChecked(true);
    txtFile_[0]->setText(file);
    return true;
  }
  // Inserted where the cursor is, as a paste would, so nothing typed before is lost.
  optText_->setChecked(true);
  txtData_->insertPlainText(data->text());
  txtData_->setFocus(Qt::OtherFocusReason);
  return true;
}

void MainWindow::OpenHomepage() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(programFolder_ + "/" + kHomepage));
}

vindral::Convert& MainWindow::ConversionObject() {
  // A failed creation leaves the member empty, so the next use tries again.
  if (!convert_) convert_ = createConvert_();
  return *convert_;
}

// A snapshot of every option, including boxes that are disabled at the moment. The flags fromFile
// and toFile tell the conversion which of them to use.
ConversionRequest MainWindow::CurrentRequest() const {
  ConversionRequest request;
  request.fromFile = optVBFile_->isChecked();
  request.inputPath = txtFile_[0]->text();
  request.typedText = TypedText(*txtData_);
  request.fontName = cmbFont_->currentText();
  request.tabReplacement = txtTab_->text();
  request.script = cmbConversion_->currentText();
  // A greyed box counts as checked; only a clear one turns the separator off.
  request.separator = chkProcSep_->checkState() != Qt::Unchecked;
  request.lineNumbers = chkLineNumbers_->isChecked();
  request.toFile = optSaveFile_->isChecked();
  request.outputPath = txtFile_[1]->text();
  return request;
}

void MainWindow::ConvertClicked() {
  ConversionRequest request = CurrentRequest();
  // Hides the saved row before anything can fail, so that a failed conversion does not leave the
  // previous file on offer.
  ShowSaved(QString());
  // Declared outside the block below, so that the busy cursor is gone before the message box
  // appears.
  QString failure;
  {
    BusyCursor busy;
    try {
      vindral::Convert& convert = ConversionObject();
      // Without the library at start-up the scripts could not be listed: list them on the first
      // click that has it, so a fixed Keywords.vbs needs no restart.
      if (cmbConversion_->count() == 0) {
        ListScripts();
        RestoreScript();
        // The first snapshot was taken with an empty script list and has no script name, so it is
        // taken again.
        request = CurrentRequest();
      }
      // The extension is tested only for file input and before the output path, so with both wrong
      // the user hears about the extension.
      if (request.fromFile && !HasAcceptedExtension(convert, request.inputPath)) {
        failure = "Not a valid file extension";
      } else if (const QString refusal = RefuseRequest(request); !refusal.isEmpty()) {
        failure = refusal;
      } else {
        const automation::Text document = RunConversion(convert, request);
        // Preview shows this copy in memory, not the file on disk, so later changes to the file do
        // not appear there.
        lastDocument_ = ToQString(document);
        if (request.toFile) {
          SaveDocument(request, document);
          // Reached only when the save succeeded, since a failed one raises.
          ShowSaved(request.outputPath);
          // An open result window follows the last conversion, however it was delivered.
          if (result_) result_->SetResult(lastDocument_);
        } else {
          ShowResult(lastDocument_);
        }
        // Success leaves here. Whatever gets past the block has put its reason in `failure`.
        return;
      }
    } catch (const automation::Error& error) {
      failure = DescribeFailure(error);
    } catch (const std::bad_alloc&) {
      // Has to stand before the std::exception handler, because std::bad_alloc derives from that
      // class and would otherwise be reported by its bare what() text.
      failure = DescribeFailure(automation::Error(automation::errors::OutOfMemory));
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
    }
  }
  ShowFailure(failure);
}

void MainWindow::BrowseClicked(int index) {
  try {
    QLineEdit& path = *txtFile_.at(static_cast<size_t>(index));
    // Each click has a dialog object of its own, so each starts at the first file type.
    auto dialogs = automation::MakeRef<vindral::OpenSave>();
    dialogs->SetInitialFolder(ToText(StartingFolder(path.text())));
    const auto owner = static_cast<int32_t>(static_cast<uint32_t>(winId()));
    if (index == 0) {
      dialogs->SetFilter(InputFilter());
      dialogs->OpenFile(owner, u"Open file");
    } else {
      dialogs->SetFilter(OutputFilter());
      // The dialog asks about replacing an existing file at the moment it is chosen;
      // ConvertClicked puts no such question before it saves.
      dialogs->SetFlags(vindral::OFN_OVERWRITEPROMPT);
      dialogs->SaveFile(owner, u"Save file");
    }
    // When the dialog yields no file, the box keeps the path it had.
    if (!dialogs->File().empty()) path.setText(ToQString(dialogs->File()));
  } catch (const automation::Error& error) {
    ShowFailure(DescribeFailure(error));
  } catch (const std::exception& error) {
    ShowFailure(QString::fromUtf8(error.what()));
  }
}

void MainWindow::ShowResult(const QString& text) {
  // Made on first use and then reused. It gets no parent, so it is a window of its own that does
  // not close with this one.
  if (!result_) result_ = new ResultWindow(&store_);
  result_->SetResult(text);
  result_->show();
  result_->raise();
  result_->activateWindow();
}

void MainWindow::ShowFailure(const QString& text) { showMessage_(QMessageBox::Critical, "Error", text); }

void MainWindow::ShowSaved(const QString& path) {
  // Made absolute now, so that Open still finds the file if the current folder changes. An empty
  // path is how callers hide the row.
  savedPath_ = path.isEmpty() ? QString() : AbsolutePath(path);
  const bool saved = !savedPath_.isEmpty();
  // A long path loses its middle, so that the file name stays in view.
  const QString text = "Saved to " + QDir::toNativeSeparators(savedPath_);
  // The lower bound covers a label that the layout has not yet given its real width: at 350 the
  // text is cut to fit 350, at 40 to fit 200. The tooltip carries the whole path.
  lblSaved_->setText(saved ? lblSaved_->fontMetrics().elidedText(text, Qt::ElideMiddle, qMax(lblSaved_->width(), 200))
                           : QString());
  lblSaved_->setToolTip(saved ? QDir::toNativeSeparators(savedPath_) : QString());
  lblSaved_->setVisible(saved);
  cmdOpenSaved_->setVisible(saved);
  cmdPreview_->setVisible(saved);
}

// The desktop's program for the file type opens it.
void MainWindow::OpenSaved() {
  if (!savedPath_.isEmpty() && !QDesktopServices::openUrl(QUrl::fromLocalFile(savedPath_)))
    ShowFailure("No program could be started to open " + QDir::toNativeSeparators(savedPath_) + ".");
}

void MainWindow::PreviewClicked() {
  ShowResult(lastDocument_);
  // Depends on ShowResult having run first, as that creates the result window when there is none.
  result_->ShowPreview();
}

void MainWindow::ExitClicked() {
  // Goes through closeEvent, so leaving by this button saves the settings just as the title bar's
  // close button does.
  close();
  // Closed separately because it has no parent; left open, it would keep the program running under
  // Qt's rule of quitting with the last window.
  if (result_) result_->close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  SaveSettings();
  event->accept();
}
