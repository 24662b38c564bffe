#include "shell/desktop.h"

#include <langinfo.h>
#include <strings.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMimeType>
#include <QTimer>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "platform/exceptions.h"
#include "platform/texts.h"
#include "shell/longwork.h"
#include "shell/main_window.h"
#include "shell/picture.h"
#include "shell/utf8.h"

namespace lumikado::shell {

namespace {

constexpr int kIdOk = 1;

// Pasted pictures up to this size decode in a blink, without a progress box.
constexpr qsizetype kPasteInlineBytes = 4 << 20;

// Beside its title a window's title bar holds the window manager's buttons
// and icon; a box is at least as wide as the title and this much more.
constexpr int kTitleBarRoom = 160;

// Texts of the file dialog that Qt's Japanese translation lacks.
class MissingTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
    static const std::pair<const char*, const char*> kTexts[] = {{"Folder", "フォルダ"},
                                                                 {"File Folder", "フォルダ"},
                                                                 {"File", "ファイル"},
                                                                 {"Drive", "ドライブ"}};
    for (auto [english, japanese] : kTexts)
      if (qstrcmp(source, english) == 0) return QString::fromUtf8(japanese);
    return {};
  }
};

// The file list writes sizes and dates in the process's system locale, which
// is English without LANG; these columns follow the window's Japanese.
class JapaneseFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role == Qt::DisplayRole && files && (index.column() == 1 || index.column() == 3)) {
      const QModelIndex source = mapToSource(index);
      const QLocale locale;
      if (index.column() == 3)
        return locale.toString(files->lastModified(source), QLocale::ShortFormat);
      if (!files->isDir(source)) return locale.formattedDataSize(files->size(source));
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// Types and icons told from a file's name alone. Qt's own provider reads a
// file's first bytes to tell its type, on the window's thread when a typed
// path is looked up: a file whose read waits for ever (/proc/kmsg) or a file
// on a stalled mount would then hold the window for as long as the read
// waits.
class NameOnlyIcons : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return icon(Folder);
    if (!info.isFile()) return icon(File);
    const QMimeType mime = ByName(info);
    QIcon themed = QIcon::fromTheme(mime.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
    return themed.isNull() ? icon(File) : themed;
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QCoreApplication::translate("QAbstractFileIconProvider", "Folder");
    // A pipe or a device: its name says nothing of what it holds.
    if (!info.isFile()) return QCoreApplication::translate("QAbstractFileIconProvider", "File");
    return ByName(info).comment();
  }

 private:
  QMimeType ByName(const QFileInfo& info) const {
    return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
  QMimeDatabase mimes_;
};

// A box with a short text ("JPEG エラー #53") is as narrow as the text, and
// the window manager cuts its title to its first and last letters: an
// empty row of the box's layout keeps it as wide as the title needs.
void MakeRoomForTitle(QMessageBox& box) {
  auto* layout = qobject_cast<QGridLayout*>(box.layout());
  if (!layout) return;
  const int title = QFontMetrics(QApplication::font()).horizontalAdvance(box.windowTitle());
  layout->addItem(
      new QSpacerItem(title + kTitleBarRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
      layout->rowCount(), 0, 1, layout->columnCount());
}

}  // namespace

void UseUtf8Locale() {
  auto utf8 = [] {
    const char* codeset = nl_langinfo(CODESET);
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
  };
  if (std::setlocale(LC_ALL, "") && utf8()) return;
  // Qt sets the locale again from the environment when it starts, so the
  // environment says it too.
  setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
}

void PrepareApplication(QApplication& app) {
  // The window speaks Japanese whatever the user's locale, and so do the
  // boxes and dialogs that Qt draws for it.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
  QCoreApplication::installTranslator(new MissingTexts(&app));
  // The program's icon on the window and on every dialog and box.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/lumikado/lumikado.svg")));
  QApplication::setFont(GothicFont(12));
  // Qt refuses pictures over 128 MB by default; the program holds up to
  // kMaxPixels, which Qt reads at 4 bytes a pixel.
  QImageReader::setAllocationLimit(static_cast<int>((kMaxPixels * 4 + (1 << 20) - 1) >> 20));
  QGuiApplication::setDesktopFileName(QStringLiteral("lumikado"));
}

QFont GothicFont(int pixels) {
  // The proportional IPA Gothic stands in for the window's design font, a
  // proportional Japanese Gothic; the fixed-pitch one is the fallback.
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  return font;
}

QStringList NameFilters(const std::string& filter) {
  const QStringList parts = Q(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString tail = QStringLiteral("(%1)").arg(patterns);
    filters << (description.endsWith(tail) ? description
                                           : QStringLiteral("%1 %2").arg(description, tail));
  }
  return filters;
}

bool PlatformKeepsWindowsOnTop(const QString& platform) {
  return !platform.startsWith(QLatin1String("wayland"));
}

QtDesktop::QtDesktop()
    : keeps_on_top_(PlatformKeepsWindowsOnTop(QGuiApplication::platformName())) {}

QtDesktop::~QtDesktop() = default;

void QtDesktop::Attach(MainWindow* window) {
  window_ = window;
  if (window_) {
    window_->setAcceptDrops(accept_drops_);
    if (topmost_) window_->SetStaysOnTop(true);
  } else {
    // Nothing may fire into a window that is going away.
    for (auto& [timer, qtimer] : timers_) qtimer->stop();
  }
}

void QtDesktop::ShowMessage(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, Q(title), Q(text), QMessageBox::Ok, window_);
  box.setTextFormat(Qt::PlainText);
  MakeRoomForTitle(box);
  box.exec();
}

int QtDesktop::MessageBox(const std::string& text, const std::string& title, unsigned flags) {
  const bool yes_no = (flags & MB_YESNO) != 0;
  QMessageBox box((flags & MB_ICONQUESTION) ? QMessageBox::Question : QMessageBox::NoIcon, Q(title),
                  Q(text), yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, window_);
  box.setTextFormat(Qt::PlainText);
  MakeRoomForTitle(box);
  if (!yes_no) {
    box.exec();
    return kIdOk;
  }
  box.setDefaultButton((flags & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
  // Escape and the box's close button answer No: the safe answer when the
  // question is whether to drop unsaved work.
  return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
}

std::optional<std::string> QtDesktop::RunFileDialog(bool save, const std::string& filter,
                                                    const std::string& file_name) {
  // Qt's own dialog: it matches the patterns in any letter case, so camera
  // files named *.JPG are listed too.
  NameOnlyIcons icons;  // outlives the dialog, which only borrows it
  QFileDialog dialog(window_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setProxyModel(new JapaneseFileList(&dialog));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A typed name need not exist: opening it then reports the error itself.
  dialog.setFileMode(QFileDialog::AnyFile);
  // The program replaces files without asking and takes names as typed.
  if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(NameFilters(filter));
  dialog.setDirectory(QDir::currentPath());
  if (!file_name.empty()) dialog.selectFile(Q(file_name));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const std::string path = chosen.first().toStdString();
  // Like the desktop's own dialogs, a confirmed one leaves the process in the
  // folder of the chosen file; the serial-number save writes there.
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::path(path).parent_path(), ignored);
  return path;
}

std::optional<std::string> QtDesktop::OpenDialog(const std::string& filter,
                                                 const std::string& file_name) {
  return RunFileDialog(false, filter, file_name);
}

std::optional<std::string> QtDesktop::SaveDialog(const std::string& filter,
                                                 const std::string& file_name) {
  return RunFileDialog(true, filter, file_name);
}

void QtDesktop::RunLongWork(TLongWorkKind kind, const TLongWork& work) {
  RunWithProgressBox(
      window_, Application ? Application->Title() : std::string(), LongWorkText(kind), work,
      [this, kind](TProgress& progress) {
        if (kind == TLongWorkKind::Open && window_) window_->OfferReducedView(progress);
        if (watch_long_work) watch_long_work(progress);
      },
      kind == TLongWorkKind::Open);
}

void QtDesktop::RunOrHold(std::function<void()> event) {
  if (Application && Application->InLongWork()) {
    held_.push_back(std::move(event));
  } else {
    event();
  }
}

bool QtDesktop::ClipboardHasBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

TBitmap QtDesktop::ClipboardGetBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // This program's own copy: the bitmap itself, no conversion.
  if (auto* ours = dynamic_cast<const PictureMimeData*>(data)) return ours->Picture().Bitmap();
  // Another program's picture: its bytes arrive here; decoding a large one
  // is long work.
  for (const char* format : {"image/png", "image/bmp", "image/jpeg"}) {
    if (!data || !data->hasFormat(QLatin1String(format))) continue;
    const QByteArray bytes = data->data(QLatin1String(format));
    if (bytes.isEmpty()) continue;
    TBitmap pasted;
    auto decode = [&](TProgress& progress) { pasted = DecodePicture(bytes, progress); };
    if (bytes.size() < kPasteInlineBytes) {
      TProgress progress;
      decode(progress);
    } else {
      lumikado::RunLongWork(TLongWorkKind::Paste, decode);
    }
    return pasted;
  }
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) throw Exception(texts::kClipboardUnreadable);
  return BitmapFromImage(image);
}

void QtDesktop::ClipboardSetBitmap(const TBitmap* bitmap, const std::vector<uint8_t>& icc) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!bitmap || bitmap->Empty()) {
    clipboard->clear();
    return;
  }
  // The copy shares the slot's pixels, which the program never writes while
  // shared. Encoding the PNG for other programs starts now, on a worker; the
  // clipboard's previous picture, and its encoding, go.
  clipboard->setMimeData(new PictureMimeData(std::make_shared<ClipboardPicture>(*bitmap, icc)));
}

void QtDesktop::SetTopmost(bool on) {
  topmost_ = on;
  if (window_) window_->SetStaysOnTop(on);
}

void QtDesktop::AcceptDrops(bool on) {
  accept_drops_ = on;
  if (window_) window_->setAcceptDrops(on);
}

void QtDesktop::StartTimer(TTimer* timer) {
  std::unique_ptr<QTimer>& qtimer = timers_[timer];
  if (!qtimer) {
    qtimer = std::make_unique<QTimer>();
    // Periodic until the program disables it.
    QObject::connect(qtimer.get(), &QTimer::timeout, [this, timer] {
      RunOrHold([timer] {
        // A held tick of a timer that has been stopped meanwhile is dropped.
        if (timer->Enabled()) timer->Form()->Dispatch([timer] { timer->Fire(); });
      });
    });
  }
  // An interval of 0 never fires.
  if (timer->Interval > 0) qtimer->start(timer->Interval);
}

void QtDesktop::StopTimer(TTimer* timer) {
  auto it = timers_.find(timer);
  if (it != timers_.end()) it->second->stop();
}

void QtDesktop::Repaint(TControl* control) {
  if (window_) window_->RepaintControl(control);
}

void QtDesktop::EventDone() {
  if (window_) window_->MirrorModel();
  if (!held_.empty()) {
    // The handler that ran long work has returned: the events that came
    // meanwhile run now, in their order, each as an event of its own.
    QMetaObject::invokeMethod(
        qApp,
        [held = std::move(held_)] {
          for (const auto& event : held) event();
        },
        Qt::QueuedConnection);
    held_.clear();
  }
}

void QtDesktop::SetBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace lumikado::shell
