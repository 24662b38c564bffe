/*
 * Builds the program's only window and handles its start-up, resizing, closing and typed keys. The
 * constructor sets the window's properties, CreateComponents makes and places the images, tab
 * pages, controls, dialogs and timer with their design values, BindEvents connects their events to
 * the form's handlers, and FormCreate sets the start-up state. This order is required: BindEvents
 * uses components that CreateComponents made, and FormCreate uses both. FormResize keeps the
 * minimum client size and refits the view and its overlay. FormClose asks before it throws a shown
 * picture away, and FormKeyPress watches the keys typed for a hidden word.
 */
#include "app/form1.h"

#include <functional>
#include <tuple>
#include <utility>

#include "app/layout.h"
#include "app/texts.h"
#include "platform/sysutils.h"

namespace lumikado {

namespace {

// FormKeyPress compares the keys typed with this word; matching it shows the author message.
const char16_t* const kTriggerWord = u"pilorex";

template <typename T>
T* Place(T* c, int32_t l, int32_t t, int32_t w, int32_t h) {
  c->SetBounds(l, t, w, h);
  return c;
}

}  // namespace

TForm1::TForm1() {
  Caption = texts::kWindowCaption;
  // The boxes carry the program's name as the window shows it.
  if (Application) Application->SetTitle(texts::kWindowCaption);
  // The form sees each key before the focused control does, so FormKeyPress and FormKeyDown react
  // to keys typed anywhere in the window.
  KeyPreview = true;
  Color = clBtnFace;
  FontHeight = 12;
  SetInitialClientSize(577, 463);
  CreateComponents();
  BindEvents();
  FormCreate(this);
}

void TForm1::CreateComponents() {
  // Only Image1 is visible. The other slots hold full-pixel copies, an overlay and a snapshot that
  // the view and trim code show or read as needed.
  Image2 = Place(Make<TImage>(nullptr, "Image2"), 24, 128, 97, 97);
  Image2->SetAutoSize(true);
  Image2->SetVisible(false);
  Image1 = Place(Make<TImage>(nullptr, "Image1"), 8, 112, 97, 97);
  // Stretch lets Image1 hold full pixels but show them at the view's size.
  Image1->Stretch = true;
  Image3 = Place(Make<TImage>(nullptr, "Image3"), 36, 136, 97, 97);
  Image3->SetAutoSize(true);
  Image3->SetVisible(false);
  Image4 = Place(Make<TImage>(nullptr, "Image4"), 48, 144, 97, 97);
  Image4->Transparent = true;
  Image4->SetVisible(false);
  Image5 = Place(Make<TImage>(nullptr, "Image5"), 56, 152, 97, 97);
  Image5->SetVisible(false);

  // The strip starts at the minimum width; FormCreate and FormResize then stretch it to the client
  // width.
  PageControl1 = Place(Make<TPageControl>(nullptr, "PageControl1"), 0, 0, layout::kMinClientWidth,
                       layout::kTabBand);
  // Each row links a page to the member it fills, so one loop creates all seven pages.
  struct PageSpec {
    TTabSheet** field;
    const char* name;
    const char* caption;
  };
  // PageIndex follows the order of this array, not the page numbers. TabSheet7 gets index 1 and
  // appears second, but keeps its number 7 (kTabEdit).
  const PageSpec pages[] = {
      {&TabSheet1, "TabSheet1", texts::kFileTab},   {&TabSheet7, "TabSheet7", texts::kEditTab},
      {&TabSheet2, "TabSheet2", texts::kTrimTab},   {&TabSheet3, "TabSheet3", texts::kResizeTab},
      {&TabSheet4, "TabSheet4", texts::kAdjustTab}, {&TabSheet5, "TabSheet5", texts::kTopmostOff},
      {&TabSheet6, "TabSheet6", texts::kExitTab},
  };
  int index = 0;
  for (const PageSpec& p : pages) {
    TTabSheet* sheet = Make<TTabSheet>(PageControl1, p.name);
    sheet->SetCaption(p.caption);
    sheet->PageIndex = index++;
    sheet->SetVisible(false);
    PageControl1->Pages.push_back(sheet);
    *p.field = sheet;
  }
  // FormCreate switches this to TabSheet1 before the window is shown.
  PageControl1->SetActivePage(TabSheet3);  // the design-time page

  // Makes a speed button on a page, places it and sets its caption.
  auto button = [this](TTabSheet* page, const char* name, const char* caption, int32_t l, int32_t t,
                       int32_t w, int32_t h) {
    TSpeedButton* b = Place(Make<TSpeedButton>(page, name), l, t, w, h);
    b->SetCaption(caption);
    return b;
  };
  auto label = [this](TTabSheet* page, const char* name, const char* caption, int32_t l, int32_t t,
                      int32_t w, int32_t h, int font) {
    TLabel* lb = Place(Make<TLabel>(page, name), l, t, w, h);
    lb->SetCaption(caption);
    lb->SetFontHeight(font);
    return lb;
  };

  // File tab.
  SpeedButton1 = button(TabSheet1, "SpeedButton1", texts::kOpen, 0, 0, 65, 33);
  SpeedButton2 = button(TabSheet1, "SpeedButton2", texts::kSave, 65, 0, 64, 33);
  SpeedButton7 = button(TabSheet1, "SpeedButton7", texts::kDelete, 129, 0, 64, 33);
  RadioGroup1 = Place(Make<TRadioGroup>(TabSheet1, "RadioGroup1"), 208, 0, 247, 57);
  RadioGroup1->SetCaption(texts::kSaveMethod);
  // Four items in two columns give two rows.
  RadioGroup1->Items = {texts::kSaveAs, texts::kOverwrite, texts::kPrefixK, texts::kSerial};
  RadioGroup1->Columns = 2;
  // Beside the save methods, on two lines, within the smallest window.
  CheckBox1 = Place(Make<TCheckBox>(TabSheet1, "CheckBox1"), 459, 12, 92, 34);
  CheckBox1->SetCaption(texts::kDropLocation);
  // Under 開く, 保存 and 削除, down to the page's bottom edge.
  SpeedButton15 = button(TabSheet1, "SpeedButton15", texts::kPreviousPhoto, 0, 35, 96, 24);
  SpeedButton16 = button(TabSheet1, "SpeedButton16", texts::kNextPhoto, 97, 35, 96, 24);

  // Edit tab.
  SpeedButton9 = button(TabSheet7, "SpeedButton9", texts::kCut, 0, 0, 80, 33);
  SpeedButton10 = button(TabSheet7, "SpeedButton10", texts::kCopy, 80, 0, 80, 33);
  SpeedButton11 = button(TabSheet7, "SpeedButton11", texts::kPaste, 160, 0, 80, 33);
  // The caption is a placeholder; ShowHistory replaces it with EditHint while the edit page is
  // visible.
  Label6 = label(TabSheet7, "Label6", "Label6", 276, 6, 36, 13, 13);
  // Under カット, コピー and 貼り付け, down to the page's bottom edge.
  SpeedButton19 = button(TabSheet7, "SpeedButton19", texts::kStepBack, 0, 35, 120, 24);
  SpeedButton20 = button(TabSheet7, "SpeedButton20", texts::kStepForward, 120, 35, 120, 24);

  // Trimming tab.
  SpeedButton5 = button(TabSheet2, "SpeedButton5", texts::kTrim, 0, 0, 81, 33);
  SpeedButton6 = button(TabSheet2, "SpeedButton6", texts::kUndo, 81, 0, 80, 33);
  Label14 = label(TabSheet2, "Label14", texts::kCropSizeTitle, 8, 40, 97, 13, 13);
  RadioGroup2 = Place(Make<TRadioGroup>(TabSheet2, "RadioGroup2"), 224, 8, 321, 49);
  RadioGroup2->SetCaption(texts::kRatio);
  RadioGroup2->Items.assign(std::begin(texts::kRatios), std::end(texts::kRatios));
  RadioGroup2->Columns = 4;

  // Resize tab.
  SpeedButton3 = button(TabSheet3, "SpeedButton3", texts::kApplySize, 32, 8, 81, 33);
  SpeedButton4 = button(TabSheet3, "SpeedButton4", texts::kUndo, 113, 8, 81, 33);
  Label3 = label(TabSheet3, "Label3", "Label3", 248, 8, 44, 16, 16);
  Label4 = label(TabSheet3, "Label4", texts::kNewSize, 248, 40, 108, 16, 16);
  Label5 = label(TabSheet3, "Label5", texts::kTimes, 416, 40, 16, 16, 16);
  Edit1 = Place(Make<TEdit>(TabSheet3, "Edit1"), 360, 32, 49, 27);
  Edit1->SetFontHeight(19);
  // The default size is 300 × 225, a 4:3 shape. No Edit1Change or Edit2Change runs for these
  // texts, because BindEvents binds those handlers later.
  Edit1->SetText("300");
  Edit2 = Place(Make<TEdit>(TabSheet3, "Edit2"), 440, 32, 51, 27);
  Edit2->SetFontHeight(19);
  Edit2->SetText("225");

  // Adjust tab.
  Label1 = label(TabSheet4, "Label1", "Label1", 20, 2, 44, 16, 16);
  Label2 = label(TabSheet4, "Label2", "Label2", 180, 2, 44, 16, 16);
  SpeedButton12 = button(TabSheet4, "SpeedButton12", texts::kSharpen, 340, 0, 90, 30);
  SpeedButton13 = button(TabSheet4, "SpeedButton13", texts::kBlur, 430, 0, 90, 30);
  SpeedButton14 = button(TabSheet4, "SpeedButton14", texts::kOfferActualSize, 340, 32, 180, 24);
  // Builds both sliders the same way; only the field, the name and the left edge differ.
  for (auto [field, name, left] :
       {std::tuple{&TrackBar1, "TrackBar1", 16}, std::tuple{&TrackBar2, "TrackBar2", 176}}) {
    TTrackBar* t = Place(Make<TTrackBar>(TabSheet4, name), left, 18, 140, 25);
    // A range of -16..16 in steps of 4 gives nine stops: -16, -12 … 12, 16.
    t->Min = -16;
    t->Max = 16;
    t->LineSize = 4;
    t->PageSize = 4;
    t->Frequency = 4;
    *field = t;
  }
  // Below the sliders, down to the page's bottom edge.
  SpeedButton17 = button(TabSheet4, "SpeedButton17", texts::kTurnLeft, 16, 43, 96, 16);
  SpeedButton18 = button(TabSheet4, "SpeedButton18", texts::kTurnRight, 113, 43, 96, 16);

  OpenPictureDialog1 = Make<TOpenPictureDialog>(nullptr, "OpenPictureDialog1");
  OpenPictureDialog1->Filter = texts::kJpegFilter;
  SavePictureDialog1 = Make<TSavePictureDialog>(nullptr, "SavePictureDialog1");
  SavePictureDialog1->Filter = texts::kJpegFilter;
  Timer1 = Make<TTimer>(nullptr, "Timer1");
  Timer1->Interval = 200;
  // The timer starts disabled. The first pass of clearing starts it, and PutPicture stops it so
  // that a pending second pass cannot empty a picture brought back.
  Timer1->SetEnabled(false);
}

void TForm1::BindEvents() {
  using namespace std::placeholders;
  OnResize = [this](void* s) { FormResize(s); };
  OnClose = [this](void* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyPress = [this](void* s, char16_t& k) { FormKeyPress(s, k); };
  OnKeyDown = [this](void* s, uint16_t& k, TShiftState sh) { FormKeyDown(s, k, sh); };

  // The placeholders pass on Sender, Button, Shift, X and Y in that order. The move handler takes
  // no Button, so it uses four.
  Image1->OnMouseDown = std::bind(&TForm1::Image1MouseDown, this, _1, _2, _3, _4, _5);
  Image1->OnMouseMove = std::bind(&TForm1::Image1MouseMove, this, _1, _2, _3, _4);
  Image1->OnMouseUp = std::bind(&TForm1::Image1MouseUp, this, _1, _2, _3, _4, _5);
  // Both overlays share the crop handlers, and a double click on either one trims as the trim
  // button does.
  for (TImage* overlay : {Image4, Image5}) {
    overlay->OnDblClick = [this](void* s) { SpeedButton5Click(s); };
    overlay->OnMouseDown = std::bind(&TForm1::Image4MouseDown, this, _1, _2, _3, _4, _5);
    overlay->OnMouseMove = std::bind(&TForm1::Image4MouseMove, this, _1, _2, _3, _4);
    overlay->OnMouseUp = std::bind(&TForm1::Image4MouseUp, this, _1, _2, _3, _4, _5);
  }
  PageControl1->OnChange = [this](void* s) { PageControl1Change(s); };
  TabSheet2->OnExit = [this](void* s) { TabSheet2Exit(s); };
  TabSheet2->OnEnter = [this](void* s) { TabSheet2Enter(s); };

  // Maps each speed button to its handler. A new button needs a row here or its clicks do nothing.
  const std::pair<TSpeedButton*, void (TForm1::*)(void*)> clicks[] = {
      {SpeedButton1, &TForm1::SpeedButton1Click},   {SpeedButton2, &TForm1::SpeedButton2Click},
      {SpeedButton7, &TForm1::SpeedButton7Click},   {SpeedButton9, &TForm1::SpeedButton9Click},
      {SpeedButton10, &TForm1::SpeedButton10Click}, {SpeedButton11, &TForm1::SpeedButton11Click},
      {SpeedButton5, &TForm1::SpeedButton5Click},   {SpeedButton6, &TForm1::SpeedButton6Click},
      {SpeedButton3, &TForm1::SpeedButton3Click},   {SpeedButton4, &TForm1::SpeedButton4Click},
      {SpeedButton12, &TForm1::SpeedButton12Click}, {SpeedButton13, &TForm1::SpeedButton13Click},
      {SpeedButton14, &TForm1::SpeedButton14Click}, {SpeedButton15, &TForm1::SpeedButton15Click},
      {SpeedButton16, &TForm1::SpeedButton16Click}, {SpeedButton17, &TForm1::SpeedButton17Click},
      {SpeedButton18, &TForm1::SpeedButton18Click}, {SpeedButton19, &TForm1::SpeedButton19Click},
      {SpeedButton20, &TForm1::SpeedButton20Click},
  };
  for (auto [button, handler] : clicks) button->OnClick = std::bind(handler, this, _1);
  RadioGroup2->OnClick = [this](void* s) { RadioGroup2Click(s); };
  Edit1->OnChange = [this](void* s) { Edit1Change(s); };
  Edit2->OnChange = [this](void* s) { Edit2Change(s); };
  TrackBar1->OnChange = [this](void* s) { TrackBar1Change(s); };
  TrackBar2->OnChange = [this](void* s) { TrackBar2Change(s); };
  // Both sliders share one handler for dragging, with separate handlers for a finished change.
  TrackBar1->OnTrack = [this](void* s) { TrackBarTrack(s); };
  TrackBar2->OnTrack = [this](void* s) { TrackBarTrack(s); };
  Timer1->OnTimer = [this](void* s) { Timer1Timer(s); };
}

void TForm1::FormCreate(void* /*Sender*/) {
  PageControl1->SetWidth(ClientWidth());
  PageControl1->SetActivePage(TabSheet1);
  // Matches the page just made active.
  sin = kTabFile;
  // Makes the first resize only enforce the minimum size.
  ep = true;
  moused = false;
  // Both undo buttons start disabled because no snapshot exists yet.
  SpeedButton4->SetEnabled(false);
  SpeedButton6->SetEnabled(false);
  // The empty window is the history's first step.
  RecordStep(std::nullopt);
  if (Application) Application->Services().AcceptDrops(true);
}

void TForm1::FormResize(void* /*Sender*/) {
  // The tab strip is anchored left and right: it always spans the client width.
  auto enforce_minimum = [this] {
    // For example, a drag to a width below kMinClientWidth snaps back to kMinClientWidth.
    if (ClientWidth() < layout::kMinClientWidth) SetClientWidth(layout::kMinClientWidth);
    if (ClientHeight() < layout::kMinClientHeight) SetClientHeight(layout::kMinClientHeight);
    PageControl1->SetWidth(ClientWidth());
  };
  // This branch runs for the first resize and for any resize with no picture. It only keeps the
  // minimum size, so the view and overlay are not refitted.
  if (ep || !PictureShown()) {
    enforce_minimum();
    ep = false;
    return;
  }
  enforce_minimum();
  RefitView();
  // The overlay takes the view's exact size so that view pixels on it line up with the picture
  // below.
  Image4->SetWidth(Image1->Width());
  Image4->SetHeight(Image1->Height());
  // The overlay's bitmap is resized too, if it holds one, so that its drawing surface matches the
  // control.
  if (TBitmap* overlay = Image4->Picture().Graphic()) {
    overlay->SetWidth(Image1->Width());
    overlay->SetHeight(Image1->Height());
  }
  // Redraws the ratio frame for the new view size while the trimming page is shown.
  if (TabSheet2->Visible()) RadioGroup2Click(this);
}

void TForm1::FormClose(void* /*Sender*/, TCloseAction& Action) {
  // With no picture, Action stays as the caller passed it and the window closes without asking.
  if (!PictureShown()) return;
  // No is the default: Enter must not throw the work away.
  int answer = Application->MessageBox(texts::kCloseQuestion, texts::kQuestionTitle,
                                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  // Only No keeps the window open; Yes frees it.
  Action = answer == IDNO ? TCloseAction::caNone : TCloseAction::caFree;
  // The read-ahead's decode ends at its next poll; the window's end waits
  // for its worker.
  if (Action != TCloseAction::caNone) read_ahead.Stop();
}

void TForm1::FormKeyPress(void* /*Sender*/, char16_t& Key) {
  const std::u16string word = kTriggerWord;
  // Typing the word's first character restarts the match. A stray key before it therefore does not
  // block a later match.
  if (Key == word[0]) typed.clear();
  typed.push_back(Key);
  // The buffer must equal the word exactly, so extra keys after a match stop it from matching
  // again until the first character is typed again.
  if (typed == word) ShowMessage(texts::kAuthor);
  // The buffer is cleared once it passes 10 characters, which keeps it short while the user types
  // normally.
  if (typed.size() > 10) typed.clear();
}

}  // namespace lumikado
