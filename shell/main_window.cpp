#include "shell/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <filesystem>

#include "app/layout.h"
#include "shell/desktop.h"
#include "shell/reduced_view.h"
#include "shell/utf8.h"
#include "shell/widgets.h"

namespace lumikado::shell {

namespace {

// A label shows a line break for "\n"; the carriage returns that the program
// writes beside it are not characters to draw.
QString LabelText(const std::string& caption) { return Q(caption).remove(QLatin1Char('\r')); }

// A check box's caption broken into lines that fit beside its indicator: the
// narrow window has room for a short box only. Japanese breaks between any
// two characters.
QString WrappedCheckBoxText(const QCheckBox& box, const QString& caption) {
  const QStyle* style = box.style();
  const int room = box.width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box) -
                   style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &box);
  const QFontMetrics metrics(box.font());
  QString text, line;
  for (const QChar c : caption) {
    if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > room) {
      text += line + QLatin1Char('\n');
      line.clear();
    }
    line += c;
  }
  return text + line;
}

// The program's virtual-key code of a key, 0 for keys it has none for.
uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    return static_cast<uint16_t>(key);  // the same codes
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
    return static_cast<uint16_t>(0x70 + key - Qt::Key_F1);
  static constexpr std::pair<int, uint16_t> kCodes[] = {
      {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, 0x09},        {Qt::Key_Backtab, 0x09},
      {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Shift, 0x10},
      {Qt::Key_Control, 0x11},      {Qt::Key_Alt, 0x12},        {Qt::Key_Escape, 0x1B},
      {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
      {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},       {Qt::Key_Left, 0x25},
      {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},      {Qt::Key_Down, 0x28},
      {Qt::Key_Insert, 0x2D},       {Qt::Key_Delete, 0x2E},
  };
  for (auto [qt, code] : kCodes)
    if (qt == key) return code;
  return 0;
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data) return paths;
  // The path's bytes straight from the URL's percent-encoding: decoding it
  // to text would replace every byte of a name that is not UTF-8.
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!bytes.isEmpty()) paths.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  return paths;
}

void SetFontHeight(QWidget* widget, int pixels) {
  if (pixels <= 0) return;
  QFont font = widget->font();
  font.setPixelSize(pixels);
  widget->setFont(font);
}

}  // namespace

MainWindow::MainWindow(TForm& form, QtDesktop& desktop) : form_(form), desktop_(desktop) {
  setObjectName(QStringLiteral("Form1"));
  // The resize handler's minimum, given to the window manager too so the
  // handler rarely has to push back.
  setMinimumSize(layout::kMinClientWidth, layout::kMinClientHeight);
  // The window's own font: every control inherits its family.
  setFont(GothicFont(form.FontHeight));
  Build();
  reduced_ = new ReducedView(this);
  resize(form.ClientWidth(), form.ClientHeight());
  desktop_.Attach(this);
  focus_watch_ = connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget* /*old*/, QWidget* now) { FocusChanged(now); });
  MirrorModel();
}

MainWindow::~MainWindow() {
  // Destroying the widgets moves the focus; nothing of this class may hear it.
  disconnect(focus_watch_);
  desktop_.Attach(nullptr);
}

void MainWindow::Bind(TControl* control, QWidget* widget, std::function<void()> mirror) {
  index_[control] = bindings_.size();
  bindings_.push_back(Binding{control, widget, std::move(mirror)});
  if (!widget) return;
  if (widget->objectName().isEmpty()) widget->setObjectName(Q(control->Name()));
  SetFontHeight(widget, control->FontHeight());
}

void MainWindow::Build() {
  for (const auto& owned : form_.Components()) {
    TControl* control = owned.get();
    QWidget* parent = control->Parent() ? WidgetOf(control->Parent()) : this;
    switch (control->Kind()) {
      case TControlKind::Image: {
        auto* view = new ImageView(static_cast<TImage*>(control), parent);
        // Geometry changes repaint by themselves; new pixels need asking.
        Bind(control, view, [view, shown = ~uint64_t{0}, previewed = ~uint64_t{0}]() mutable {
          if (view->image()->PictureVersion() == shown &&
              view->image()->PreviewVersion() == previewed)
            return;
          shown = view->image()->PictureVersion();
          previewed = view->image()->PreviewVersion();
          view->update();
        });
        break;
      }
      case TControlKind::SpeedButton: {
        auto* button = new QToolButton(parent);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
        auto* model = static_cast<TSpeedButton*>(control);
        connect(button, &QToolButton::clicked, this,
                [this, model] { form_.Dispatch([model] { model->Click(); }); });
        Bind(control, button, [button, model] {
          if (button->text() != Q(model->Caption())) button->setText(Q(model->Caption()));
        });
        break;
      }
      case TControlKind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        Bind(control, label, [label, control] {
          if (label->text() != LabelText(control->Caption()))
            label->setText(LabelText(control->Caption()));
          // Labels size themselves to their text.
          label->move(control->Left(), control->Top());
          label->adjustSize();
        });
        break;
      }
      case TControlKind::Edit: {
        auto* edit = new EditView(parent);
        auto* model = static_cast<TEdit*>(control);
        // Files dropped here go to the window, not into the text.
        edit->setAcceptDrops(false);
        edit->installEventFilter(this);  // characters from an input method
        // Only the user's edits: text set from the model raises nothing here.
        connect(edit, &QLineEdit::textEdited, this, [this, model](const QString& text) {
          const std::string utf8 = text.toStdString();
          form_.Dispatch([this, model, utf8] {
            form_.SetFocus(model);
            model->SetText(utf8);
          });
        });
        Bind(control, edit, [edit, model] {
          if (edit->text() == Q(model->Text())) return;
          edit->setText(Q(model->Text()));
          // A number set by the program is read from its first digit, as in
          // a field the user has not touched yet.
          if (!edit->hasFocus()) edit->setCursorPosition(0);
        });
        // Digits from the fixed-pitch cut of the Gothic, half as wide as
        // they are high, and a little condensed: five fit the design width.
        QFont font = edit->font();
        font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
        font.setStretch(90);
        edit->setFont(font);
        break;
      }
      case TControlKind::RadioGroup: {
        auto* group = new RadioGroupView(static_cast<TRadioGroup*>(control), parent);
        Bind(control, group, [group] { group->Mirror(); });
        break;
      }
      case TControlKind::CheckBox: {
        auto* model = static_cast<TCheckBox*>(control);
        auto* box = new QCheckBox(parent);
        // The model toggles: Qt's own toggle is given back, and the mirror
        // shows what the model then holds.
        connect(box, &QCheckBox::clicked, this, [this, model, box] {
          box->setChecked(model->Checked());
          form_.Dispatch([this, model] {
            form_.SetFocus(model);
            model->Click();
          });
        });
        Bind(control, box, [box, model] {
          const QString text = WrappedCheckBoxText(*box, Q(model->Caption()));
          if (box->text() != text) box->setText(text);
          if (box->isChecked() != model->Checked()) box->setChecked(model->Checked());
        });
        break;
      }
      case TControlKind::TrackBar: {
        auto* model = static_cast<TTrackBar*>(control);
        auto* slider = new TrackBarView(parent);
        slider->setRange(model->Min, model->Max);
        slider->setSingleStep(model->LineSize);
        slider->setPageStep(model->PageSize);
        slider->setTickInterval(model->Frequency);
        slider->setTickPosition(QSlider::TicksAbove);
        slider->setValue(model->Position());
        // A drag of the thumb is shown as the program's preview while it
        // lasts, and becomes a move when the thumb is let go: a large
        // picture's redraw then runs once, not at every step. Keys, clicks
        // beside the thumb and the wheel move it at once.
        slider->setTracking(false);
        connect(slider, &QSlider::sliderMoved, this, [this, model](int value) {
          form_.Dispatch([this, model, value] {
            form_.SetFocus(model);
            model->Track(value);
          });
        });
        connect(slider, &QSlider::sliderReleased, this, [this, model, slider] {
          const int value = slider->sliderPosition();
          form_.Dispatch([model, value] { model->EndTrack(value); });
        });
        connect(slider, &QSlider::valueChanged, this, [this, model](int value) {
          form_.Dispatch([this, model, value] {
            form_.SetFocus(model);
            model->UserMove(value);
          });
        });
        Bind(control, slider, [slider, model] {
          // The thumb the user holds stays under the mouse; a thumb let go
          // stands where the model has it (back where it was when the user
          // stopped the move's work).
          const bool thumb_off =
              !slider->isSliderDown() && slider->sliderPosition() != model->Position();
          if (slider->value() == model->Position() && !thumb_off) return;
          const QSignalBlocker quiet(slider);
          slider->setValue(model->Position());
        });
        break;
      }
      case TControlKind::PageControl: {
        auto* strip = new PageControlView(static_cast<TPageControl*>(control), parent);
        Bind(control, strip, [strip] { strip->Mirror(); });
        break;
      }
      case TControlKind::TabSheet: {
        auto* page = new QWidget(parent);
        if (auto* strip = dynamic_cast<PageControlView*>(parent))
          page->setGeometry(strip->PageRect());
        Bind(control, page);
        break;
      }
      case TControlKind::Timer: {
        auto* timer = static_cast<TTimer*>(control);
        if (timer->Enabled()) desktop_.StartTimer(timer);
        Bind(control, nullptr);
        break;
      }
      case TControlKind::OpenDialog:
      case TControlKind::SaveDialog:
        Bind(control, nullptr);
        break;
    }
  }
}

QWidget* MainWindow::WidgetOf(const TControl* control) const {
  auto it = index_.find(control);
  return it == index_.end() ? nullptr : bindings_[it->second].widget;
}

TControl* MainWindow::ControlOf(QWidget* widget) const {
  for (QWidget* w = widget; w && w != this; w = w->parentWidget()) {
    for (const Binding& b : bindings_)
      if (b.widget == w) return b.control;
  }
  return nullptr;
}

void MainWindow::MirrorControl(const Binding& binding) {
  QWidget* widget = binding.widget;
  if (!widget) return;
  TControl* control = binding.control;
  if (widget->testAttribute(Qt::WA_Disabled) == control->Enabled())
    widget->setEnabled(control->Enabled());
  // Pages fill their strip and labels size to their text: neither takes the
  // model's width and height.
  if (control->Kind() != TControlKind::TabSheet && control->Kind() != TControlKind::Label) {
    const QRect rect(control->Left(), control->Top(), std::max(control->Width(), 0),
                     std::max(control->Height(), 0));
    if (widget->geometry() != rect) widget->setGeometry(rect);
  }
  if (binding.mirror) binding.mirror();
  if (widget->isHidden() == control->Visible()) widget->setVisible(control->Visible());
}

// Later-created controls stand above earlier ones unless BringToFront moved
// them; the tab strip, a window of its own in the original design, covers
// the pictures whatever their order.
void MainWindow::MirrorStacking() {
  std::vector<const TControl*> order;
  for (const Binding& b : bindings_)
    if (b.widget && !b.control->Parent()) order.push_back(b.control);
  std::stable_sort(order.begin(), order.end(), [](const TControl* a, const TControl* b) {
    const bool strip_a = a->Kind() == TControlKind::PageControl;
    const bool strip_b = b->Kind() == TControlKind::PageControl;
    if (strip_a != strip_b) return strip_b;
    return a->ZOrder() < b->ZOrder();
  });
  if (order == stacking_) return;
  stacking_ = order;
  for (const TControl* c : order) WidgetOf(c)->raise();
}

void MainWindow::MirrorFocus() {
  TControl* wanted = form_.ActiveControl();
  if (!wanted || ControlOf(focusWidget()) == wanted) return;
  QWidget* target = WidgetOf(wanted);
  if (auto* group = dynamic_cast<RadioGroupView*>(target)) target = group->FocusItem();
  if (target && target->isVisibleTo(this) && target->isEnabled())
    target->setFocus(Qt::OtherFocusReason);
}

void MainWindow::FocusChanged(QWidget* now) {
  // Hiding a page moves Qt's focus on its own; the model has already said
  // where the focus goes.
  if (mirroring_ || !now || now->window() != this) return;
  TControl* control = ControlOf(now);
  TControl* left = form_.ActiveControl();
  if (!control || !control->CanFocus() || left == control) return;
  // Pages the focus leaves (Tab or Shift+Tab out of a page) hear their exit
  // event, as when a pick of another tab takes the focus from them, and the
  // page it comes to its enter event.
  form_.UserFocus(control);
}

void MainWindow::OfferReducedView(TProgress& progress) {
  const QRect area(0, layout::kTabBand, width(), height() - layout::kTabBand);
  if (area.isEmpty()) return;
  const qreal ratio = devicePixelRatioF();
  progress.ReducedView.width = qRound(area.width() * ratio);
  progress.ReducedView.height = qRound(area.height() * ratio);
  const uint64_t offer = ++reduced_offers_;
  progress.ReducedView.show = [this, offer, area](const TBitmap& picture, int32_t W, int32_t H,
                                                  const std::vector<uint8_t>& icc) {
    // Posted to the window: a window that is gone drops it.
    QMetaObject::invokeMethod(
        this,
        [this, offer, area, picture, W, H, icc] {
          if (offer == reduced_offers_) reduced_->Show(picture, W, H, icc, area);
        },
        Qt::QueuedConnection);
  };
}

void MainWindow::MirrorModel() {
  // The handler that opened has ended: the view shows what it left.
  if (reduced_ && !(Application && Application->InLongWork())) {
    ++reduced_offers_;
    reduced_->hide();
  }
  if (windowTitle() != Q(form_.Caption)) setWindowTitle(Q(form_.Caption));
  mirroring_ = true;
  for (const Binding& binding : bindings_) MirrorControl(binding);
  MirrorStacking();
  MirrorFocus();
  mirroring_ = false;
  // The resize handler may have pushed the client area back to its minimum.
  if (width() != form_.ClientWidth() || height() != form_.ClientHeight())
    resize(form_.ClientWidth(), form_.ClientHeight());
  if (form_.Closed() && !close_posted_) {
    // After the event that closed the model has fully returned.
    close_posted_ = true;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void MainWindow::RepaintControl(TControl* control) {
  if (windowTitle() != Q(form_.Caption)) setWindowTitle(Q(form_.Caption));
  auto it = index_.find(control);
  if (it == index_.end() || !bindings_[it->second].widget) return;
  const Binding& binding = bindings_[it->second];
  MirrorControl(binding);
  if (auto* view = dynamic_cast<ImageView*>(binding.widget)) view->Invalidate();
  binding.widget->repaint();
}

void MainWindow::SetStaysOnTop(bool on) {
  // On the platform window: changing the widget's flags would hide it and
  // show it again.
  if (QWindow* window = windowHandle()) {
    window->setFlag(Qt::WindowStaysOnTopHint, on);
  } else {
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
  }
}

void MainWindow::ShowCentred() {
  resize(form_.ClientWidth(), form_.ClientHeight());
  if (QScreen* s = screen())
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
  show();
  form_.Show();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Keys reach the platform window before any widget: the form's preview.
  if (!window_filter_installed_ && windowHandle()) {
    windowHandle()->installEventFilter(this);
    window_filter_installed_ = true;
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  desktop_.RunOrHold([this] {
    if (width() != form_.ClientWidth() || height() != form_.ClientHeight())
      form_.UserResize(width(), height());
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!form_.Closed()) form_.UserClose();
  if (form_.Closed()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths = LocalFiles(event->mimeData());
  if (paths.empty()) return;
  event->acceptProposedAction();
  // Handled once the drag is over, so that a message box does not keep the
  // file manager waiting.
  QMetaObject::invokeMethod(
      this,
      [this, paths = std::move(paths)] {
        desktop_.RunOrHold([this, paths] { DeliverDrop(paths); });
      },
      Qt::QueuedConnection);
}

std::vector<std::string> FilesOfArguments(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || !*argv[i]) continue;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(argv[i], error);
    paths.push_back(error ? std::string(argv[i]) : full.lexically_normal().string());
  }
  return paths;
}

void MainWindow::OpenFiles(std::vector<std::string> paths) {
  if (paths.empty()) return;
  QMetaObject::invokeMethod(
      this, [this, paths = std::move(paths)] { DeliverDrop(paths); }, Qt::QueuedConnection);
}

void MainWindow::DeliverDrop(const std::vector<std::string>& paths) {
  TDropFiles drop{paths, false};
  TWMDropFiles message{&drop, 0};
  form_.Dispatch([this, &message] { form_.WMDropFiles(message); });
}

bool MainWindow::PreviewCharacters(const QString& text) {
  bool passed = true;
  for (QChar c : text) {
    char16_t key = c.unicode();
    if (key == 0x7F) continue;  // Delete is a key, not a typed character
    form_.Dispatch([this, &key] {
      if (form_.KeyPreview && form_.OnKeyPress) form_.OnKeyPress(&form_, key);
    });
    if (key == 0) passed = false;
  }
  return passed;
}

bool MainWindow::PreviewKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (const uint16_t key = VirtualKeyOf(event))
    form_.UserKeyDown(key, ShiftStateOf(modifiers, QGuiApplication::mouseButtons()));
  if (event.key() == Qt::Key_F4 && modifiers == Qt::AltModifier) {
    close();  // where no window manager does it
    return true;
  }
  if ((event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) &&
      modifiers.testFlag(Qt::ControlModifier)) {
    const bool back = event.key() == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
    for (const Binding& b : bindings_) {
      if (auto* strip = dynamic_cast<PageControlView*>(b.widget)) {
        if (strip->isVisible()) strip->PickNeighbour(back ? -1 : 1, true);
        break;
      }
    }
    return true;
  }
  return !PreviewCharacters(event.text());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == windowHandle())
    return PreviewKey(*static_cast<QKeyEvent*>(event));
  if (event->type() == QEvent::InputMethod && qobject_cast<QLineEdit*>(watched)) {
    // Characters composed in an input method are previewed like typed ones;
    // the field inserts them itself.
    PreviewCharacters(static_cast<QInputMethodEvent*>(event)->commitString());
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lumikado::shell
