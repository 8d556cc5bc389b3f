// The content editor with real windows and real input: the "EditPara" tool on a page made at test
// time places a caret in a paragraph, moves its frame, gathers paragraphs and objects by Ctrl+click
// and by a rubber band and moves them as one; an image is resized by each of its grips, cropped,
// rotated, replaced, exported, deleted and brought to the front, a path moved and deleted, each
// step undone and redone; the saved file passes qpdf --check and pdftoppm shows the changes where
// they were made, as the editor's own renderer shows the page. The "AddImage" tool places a PNG and
// a JPEG at the click, and dropped picture files land on the page; the image page of the task panel
// shows the selected image and its six actions work; a locked document and a file that is no
// picture are refused. A picture placed on a page whose content the core stops reading part way
// goes in before that part, which stays as it was; where it cannot, saving keeps the page's content
// and says so.
#include <cstring>

#include "EditFixture.h"

using namespace edittest;

// ---- paragraphs ----------------------------------------------------------------------------------------

TEST_F(Edit, ParagraphCaretFrameMoveAndMultiSelection) {
  std::string path = WorkCopy("page.pdf", "work-paragraph.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  CEditParaTool* tool = Tool();
  ASSERT_NE(tool, nullptr);
  // The mouse is real: put it where the view can see it first.
  MoveTo(Client(300, 300));

  Click(Client(110, 694));
  const CParaEditState& edit = tool->GetEditState();
  ASSERT_NE(edit.paragraph, nullptr) << "a click in a paragraph makes it the edited one";
  EXPECT_EQ(edit.state, CEditParaTool::kStateEditing);
  EXPECT_GE(edit.anchor, 0);
  EXPECT_NE(view_->GetCaret(), nullptr);
  IQndCore_Paragraph* first = edit.paragraph;
  Shot("edit-selected-paragraph");

  // The frame band: just outside the left edge, away from the grips.
  Box before = BoxOf(first);
  RECT r = CEditParaTool::GetParagraphDeviceRect(Page(), first);
  POINT band = {r.left - 7, r.top + 5};
  Drag(band, POINT{band.x + 60, band.y + 40});
  Box after = BoxOf(first);
  float s = Scale();
  EXPECT_TRUE(Near(after.l - before.l, 60 / s, 1.5f)) << after.l - before.l;
  EXPECT_TRUE(Near(after.t - before.t, -40 / s, 1.5f)) << after.t - before.t;
  EXPECT_TRUE(Page()->GetFlags() & 1);
  EXPECT_TRUE(doc_->IsModified());
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(first).l, before.l, 0.5f));
  Undo()->Redo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(first).l, after.l, 0.5f));

  // Ctrl+click gathers the second paragraph and the green picture.
  Click(Client(90, 556), true);
  Click(Client(420, 420), true);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 2);
  IQndCore_PageObject* green = ObjectAt(420, 420);
  ASSERT_NE(green, nullptr);
  ASSERT_NE(green->AsImage(), nullptr);
  auto* second = static_cast<IQndCore_Paragraph*>(CEditParaTool::MultiSelAt(Page(), 0)->GetObject());
  Shot("edit-multi-selection");
  Box greenBefore = BoxOf(green), secondBefore = BoxOf(second);
  RECT g = CPageObjectHandlerBase::DeviceRect(green, Page());
  POINT onBand = {g.right + 4, (g.top + g.bottom) / 2};
  Drag(onBand, POINT{onBand.x - 50, onBand.y + 30});
  EXPECT_TRUE(Near(BoxOf(green).l - greenBefore.l, -50 / s, 1.5f)) << BoxOf(green).l - greenBefore.l;
  EXPECT_TRUE(Near(BoxOf(second).l - secondBefore.l, -50 / s, 1.5f)) << BoxOf(second).l - secondBefore.l;
  EXPECT_TRUE(Near(BoxOf(second).t - secondBefore.t, -30 / s, 1.5f));
  // One step undoes both.
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(green).l, greenBefore.l, 0.5f));
  EXPECT_TRUE(Near(BoxOf(second).l, secondBefore.l, 0.5f));
  Undo()->Redo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(green).l - greenBefore.l, -50 / s, 1.5f));

  // A click on empty page area drops the multi-selection; a rubber band around the pink
  // rectangle (a path) picks it alone, and a band of 10 pixels picks nothing.
  Click(BlankArea());
  EXPECT_EQ(CEditParaTool::MultiSelCount(Page()), 0);
  POINT a = Client(85, 460), b = Client(215, 365);
  Drag(a, b);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 1);
  EXPECT_EQ(CEditParaTool::MultiSelAt(Page(), 0)->GetKind(), CMultiSelItem::kPath);
  EXPECT_TRUE(IsRectEmpty(&tool->GetRubberBand()));
  Click(BlankArea());
  POINT c = Client(40, 150);
  Drag(c, POINT{c.x + 10, c.y + 30});
  EXPECT_EQ(CEditParaTool::MultiSelCount(Page()), 0);
  EXPECT_TRUE(IsRectEmpty(&tool->GetRubberBand()));

  // Saved: the file is sound and shows the paragraph and the picture where they went.
  ASSERT_TRUE(SaveAndCheck(path));
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  // The green picture's old left part is white now, its new place green.
  int oldX = 365, newX = static_cast<int>(greenBefore.l - 50 / s + 10), y = 792 - 420;
  EXPECT_FALSE(page.At(oldX + 100, y)[1] > 120 && page.At(oldX + 100, y)[0] < 200) << "old right edge still green";
  EXPECT_GT(page.At(newX, y)[1], 120);
  EXPECT_LT(page.At(newX, y)[2], 120);
  ExpectShownAsPdftoppm(path, "edit-paragraph-saved");
}

// ---- images and paths ----------------------------------------------------------------------------------

TEST_F(Edit, ImageGripsCropRotateReplaceExportDeleteOrderAndPath) {
  std::string path = WorkCopy("page.pdf", "work-image.pdf");
  ASSERT_NE(Open(path), nullptr);
  EditTool();
  MoveTo(Client(300, 300));
  float s = Scale();
  IQndCore_PageObject* blue = ObjectAt(225, 210);
  ASSERT_NE(blue, nullptr);
  ASSERT_NE(blue->AsImage(), nullptr);

  Click(Client(225, 210));
  ASSERT_NE(Selected(), nullptr);
  CString kind;
  EXPECT_EQ(Selected()->GetKindName(kind), L"ImgObj");
  EXPECT_EQ(Selected()->GetObject(), blue);
  EXPECT_EQ(ImageView()->GetImage(), blue) << "the image page shows the selected image";
  Shot("edit-image-grips");
  Shot("edit-image-property-view");

  // Each grip: drag it outwards by 20 pixels; the edges the grip names move, the others stay;
  // undo puts the box back and redo gives the resized box again.
  struct GripCase {
    int grip;  // order of CPageObjectHandlerBase::GetGrips
    int dx, dy;
    bool left, bottom, right, top;  // which edges move
  } grips[] = {
      {0, -20, -20, true, false, false, true}, {1, -20, 0, true, false, false, false},
      {2, -20, 20, true, true, false, false},  {3, 0, 20, false, true, false, false},
      {4, 20, 20, false, true, true, false},   {5, 20, 0, false, false, true, false},
      {6, 20, -20, false, false, true, true},  {7, 0, -20, false, false, false, true},
  };
  for (const GripCase& gc : grips) {
    SCOPED_TRACE("grip " + std::to_string(gc.grip));
    IQndCore_PageObject* image = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
    Box b0 = BoxOf(image);
    RECT r = CPageObjectHandlerBase::DeviceRect(image, Page());
    RECT g[8];
    CPageObjectHandlerBase::GetGrips(r, g);
    POINT from = {(g[gc.grip].left + g[gc.grip].right) / 2, (g[gc.grip].top + g[gc.grip].bottom) / 2};
    Drag(from, POINT{from.x + gc.dx, from.y + gc.dy});
    Box b1 = BoxOf(image);
    EXPECT_EQ(std::fabs(b1.l - b0.l) > 3, gc.left) << b0.l << " -> " << b1.l;
    EXPECT_EQ(std::fabs(b1.b - b0.b) > 3, gc.bottom) << b0.b << " -> " << b1.b;
    EXPECT_EQ(std::fabs(b1.r - b0.r) > 3, gc.right) << b0.r << " -> " << b1.r;
    EXPECT_EQ(std::fabs(b1.t - b0.t) > 3, gc.top) << b0.t << " -> " << b1.t;
    EXPECT_GT((b1.r - b1.l) * (b1.t - b1.b), (b0.r - b0.l) * (b0.t - b0.b)) << "dragged outwards, it grows";
    Undo()->Undo();
    Settle();
    EXPECT_TRUE(Near(BoxOf(image).l, b0.l, 0.3f) && Near(BoxOf(image).t, b0.t, 0.3f) &&
                Near(BoxOf(image).r, b0.r, 0.3f) && Near(BoxOf(image).b, b0.b, 0.3f));
    Undo()->Redo();
    Settle();
    EXPECT_TRUE(Near(BoxOf(image).r, b1.r, 0.3f) && Near(BoxOf(image).b, b1.b, 0.3f));
    Undo()->Undo();
    Settle();
  }
  Box home = BoxOf(blue);

  // Move by dragging inside.
  Drag(Client(225, 210), Client(245, 200));
  EXPECT_TRUE(Near(BoxOf(blue).l - home.l, 20, 1.5f)) << BoxOf(blue).l - home.l;
  Undo()->Undo();
  Settle();

  // The image menu: a screenshot of it, then "Crop Image" (position 4); the top-left crop mark is
  // dragged inwards and the image is clipped there.
  ASSERT_TRUE(RightClickMenu(Client(225, 210), 4, "edit-image-context-menu"));
  ASSERT_TRUE(Tool()->GetImageHandler()->IsCropMode());
  Shot("edit-image-crop-mode");
  RECT r = CPageObjectHandlerBase::DeviceRect(blue, Page());
  Drag(POINT{r.left - 2, r.top + 4}, POINT{r.left + static_cast<int>(60 * s), r.top + static_cast<int>(20 * s)});
  EXPECT_FALSE(Tool()->GetImageHandler()->IsCropMode());
  EXPECT_TRUE(Page()->GetFlags() & 2);
  Settle();

  // Rotate left on the image page, then undo and redo it.
  Click(Client(200, 220));
  ASSERT_EQ(ImageView()->GetImage(), blue);
  Box wide = BoxOf(blue);
  ClickAction(ID_IMAGE_ROTATE_LEFT);
  Box turned = BoxOf(blue);
  EXPECT_TRUE(Near(turned.r - turned.l, wide.t - wide.b, 1.0f)) << "a quarter turn exchanges width and height";
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(blue).r - BoxOf(blue).l, wide.r - wide.l, 0.5f));
  Undo()->Redo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(blue).r - BoxOf(blue).l, wide.t - wide.b, 1.0f));

  // Export from the image page: a PNG the outside reader sees at the picture's own size.
  // Explorer gets the path quoted: unquoted, it would cut it at the blank.
  std::string exported = Data("exported image.png");
  DeleteFileA(exported.c_str());
  g_chosenFile = CString(doctest::Wide(exported).c_str());
  ClickAction(ID_IMAGE_EXPORT);
  ASSERT_TRUE(tolmark::test::FileExists(exported));
  EXPECT_EQ(g_revealed, L"/select,\"" + g_chosenFile + L"\"") << "Explorer shows the exported file";
  doctest::ShellResult id = doctest::RunHostShell("identify -format '%w %h' " + doctest::Quote(doctest::PosixPath(exported)));
  EXPECT_EQ(id.output, "300 120");
  // Into a folder that is not there: the user is told, and Explorer is not asked.
  g_revealed = L"";
  g_chosenFile = CString(doctest::Wide(Data("no-such-folder") + "\\exported.png").c_str());
  std::atomic<bool> notWritten{false};
  std::thread exportAnswer = AnswerMessageBox(&notWritten);
  ClickAction(ID_IMAGE_EXPORT);
  exportAnswer.join();
  Settle();
  EXPECT_TRUE(notWritten);
  EXPECT_TRUE(g_revealed.IsEmpty());

  // Replace from the image page with the transparent PNG: the new object takes the old one's place.
  int index = Core()->GetObjectIndex(blue);
  g_chosenFile = CString(doctest::Wide(Data("badge.png")).c_str());
  ClickAction(ID_IMAGE_REPLACE);
  IQndCore_PageObject* badge = ImageView()->GetImage();
  ASSERT_NE(badge, nullptr);
  ASSERT_NE(badge, blue);
  EXPECT_EQ(Core()->GetObjectIndex(badge), index);
  EXPECT_EQ(Core()->GetObjectIndex(blue), -1);
  ASSERT_NE(badge->GetImage(), nullptr);
  EXPECT_EQ(badge->GetImage()->GetWidth(), 400);
  Undo()->Undo();
  Settle();
  Undo()->Redo();
  Settle();

  // A file that is no picture: refused with a message, nothing replaced.
  std::atomic<bool> boxSeen{false};
  std::thread answer = AnswerMessageBox(&boxSeen);
  g_chosenFile = CString(doctest::Wide(Data("broken.png")).c_str());
  ClickAction(ID_IMAGE_REPLACE);
  answer.join();
  EXPECT_TRUE(boxSeen);
  EXPECT_EQ(ImageView()->GetImage(), badge);
  EXPECT_EQ(Core()->GetObjectIndex(badge), index);

  // Bring to top (menu position 12): the image is the page's last object.
  IQndCore_PageObject* current = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
  POINT at = Client((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2);
  ASSERT_TRUE(RightClickMenu(at, 12));
  EXPECT_EQ(Core()->GetObjectIndex(current), Core()->GetObjectCount() - 1);
  Undo()->Undo();
  Settle();
  EXPECT_EQ(Core()->GetObjectIndex(current), index);
  Undo()->Redo();
  Settle();
  EXPECT_EQ(Core()->GetObjectIndex(current), Core()->GetObjectCount() - 1);

  // The path: select it, move it, and delete it through the multi-selection's menu.
  IQndCore_PageObject* pink = ObjectAt(150, 410);
  ASSERT_NE(pink, nullptr);
  ASSERT_NE(pink->AsPath(), nullptr);
  Box p0 = BoxOf(pink);
  Click(Client(150, 410));
  CString pathKind;
  ASSERT_NE(Selected(), nullptr);
  EXPECT_EQ(Selected()->GetKindName(pathKind), L"PathObj");
  Shot("edit-path-selected");
  Drag(Client(150, 410), Client(150, 360));
  EXPECT_TRUE(Near(BoxOf(pink).b - p0.b, -50, 1.5f)) << BoxOf(pink).b - p0.b;
  Undo()->Undo();
  Settle();
  EXPECT_TRUE(Near(BoxOf(pink).b, p0.b, 0.3f));
  Undo()->Redo();
  Settle();
  Click(BlankArea());
  Click(Client(150, 360), true);
  ASSERT_EQ(CEditParaTool::MultiSelCount(Page()), 1);
  ASSERT_TRUE(RightClickMenu(Client(150, 360), 0, "edit-multiselect-menu"));
  EXPECT_EQ(Core()->GetObjectIndex(pink), -1) << "deleted";
  Undo()->Undo();
  Settle();
  IQndCore_PageObject* back = ObjectAt(150, 360);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->AsPath(), nullptr);
  Undo()->Redo();
  Settle();
  EXPECT_EQ(ObjectAt(150, 360), nullptr);

  // Delete the image through its menu (position 2), undo and redo it. (The task panel went while
  // nothing was selected, so the page may lie elsewhere now.)
  at = Client((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2);
  Click(at);
  ASSERT_NE(Selected(), nullptr);
  IQndCore_PageObject* doomed = static_cast<IQndCore_PageObject*>(Selected()->GetObject());
  at = Client((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2);
  ASSERT_TRUE(RightClickMenu(at, 2));
  EXPECT_EQ(Core()->GetObjectIndex(doomed), -1);
  EXPECT_EQ(ImageView()->GetImage(), nullptr);
  Undo()->Undo();
  Settle();
  EXPECT_NE(ObjectAt((BoxOf(current).l + BoxOf(current).r) / 2, (BoxOf(current).b + BoxOf(current).t) / 2), nullptr);
  Undo()->Redo();
  Settle();
  // Back once more: the saved page keeps the cropped, turned, replaced picture on top.
  Undo()->Undo();
  Settle();

  ASSERT_TRUE(SaveAndCheck(path));
  doctest::ShellResult list = doctest::RunHostShell("pdfimages -list " + doctest::Quote(doctest::PosixPath(path)));
  EXPECT_TRUE(ListsImage(list.output, "image", 400, 100, "rgb")) << list.output;
  EXPECT_TRUE(ListsImage(list.output, "smask", 400, 100, "gray")) << list.output;
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  // The pink rectangle is gone from its place (moved down, then deleted).
  EXPECT_TRUE(page.At(150, 792 - 410)[0] > 240 && page.At(150, 792 - 410)[1] > 240) << "white where the path was";
  ExpectShownAsPdftoppm(path, "edit-image-saved");
}

// ---- drags past the page's edge -----------------------------------------------------------------------

// Each dragged past the page's edge and released off every page, in the grey beside it: an
// image's right grip, the image moved, a path moved and a paragraph's frame. Each stops at the
// edge, the release ends its drag (one undo step; undo and redo give back both places), and the
// saved file shows each against the edge.
TEST_F(Edit, DragPastThePageEdgeStopsThereAndEndsOffThePage) {
  std::string path = WorkCopy("page.pdf", "work-edge.pdf");
  ASSERT_NE(Open(path), nullptr);
  // Zoomed out, for grey room on both sides of the page, once the tool's task panel took its
  // width (the pages keep their place when it opens, and a zoom centres them in what is left).
  EditTool();
  for (int i = 0; i < 3; ++i) mdi_->SendMessage(WM_COMMAND, ID_VIEW_ZOOM_OUT, 0);
  Settle();
  MoveTo(Client(300, 300));
  // The page's place on the screen, read again before each drag: the task panel comes and goes
  // with the selection.
  RECT shown, client;
  auto readPlace = [&] {
    Page()->GetPageRectEx(&shown, 1);
    view_->GetClientRect(&client);
  };
  readPlace();
  ASSERT_GT(shown.left, client.left + 80) << "room beside the page";
  ASSERT_LT(shown.right, client.right - 80);
  struct EdgeCase {
    const char* what;
    float x, y;   // a point of the thing (page space)
    int kind;     // 0 an object moved, 1 an image's right grip, 2 a paragraph's frame
    bool toLeft;  // dragged out on the left, else on the right
  } cases[] = {
      {"image grip", 225, 210, 1, false},
      {"image moved", 225, 210, 0, true},
      {"path moved", 150, 410, 0, false},
      {"paragraph frame", 110, 694, 2, true},
  };
  for (const EdgeCase& ec : cases) {
    SCOPED_TRACE(ec.what);
    POINT from = Client(ec.x, ec.y);
    std::function<Box()> box;
    Click(from);
    from = Client(ec.x, ec.y);  // the selection may have brought the task panel
    if (ec.kind == 2) {
      IQndCore_Paragraph* p = Tool()->GetEditState().paragraph;
      ASSERT_NE(p, nullptr);
      RECT r = CEditParaTool::GetParagraphDeviceRect(Page(), p);
      from = POINT{r.left - 7, r.top + 5};
      box = [p] { return BoxOf(p); };
    } else {
      IQndCore_PageObject* o = ObjectAt(ec.x, ec.y);
      ASSERT_NE(o, nullptr);
      ASSERT_NE(Selected(), nullptr);
      if (ec.kind == 1) {
        RECT g[8];
        CPageObjectHandlerBase::GetGrips(CPageObjectHandlerBase::DeviceRect(o, Page()), g);
        from = POINT{(g[5].left + g[5].right) / 2, (g[5].top + g[5].bottom) / 2};
      }
      box = [o] { return BoxOf(o); };
    }
    Box b0 = box();
    int steps = Undo()->GetPosition();
    readPlace();
    Drag(from, POINT{ec.toLeft ? shown.left - 60 : shown.right + 60, from.y});
    Box b1 = box();
    if (ec.toLeft) {
      EXPECT_TRUE(Near(b1.l, 0, 1.0f)) << b1.l;
      EXPECT_TRUE(Near(b1.r - b1.l, b0.r - b0.l, 0.5f)) << "moved, not resized";
    } else {
      EXPECT_TRUE(Near(b1.r, 612, 1.0f)) << b1.r;
    }
    EXPECT_TRUE(Near(b1.t, b0.t, 1.0f) && Near(b1.b, b0.b, 1.0f)) << "nothing went up or down";
    EXPECT_EQ(Page()->GetUserValue(), 0) << "the release ended the drag";
    EXPECT_EQ(Undo()->GetPosition(), steps + 1);
    EXPECT_TRUE(doc_->IsModified());
    Undo()->Undo();
    Settle();
    EXPECT_TRUE(Near(box().l, b0.l, 0.3f) && Near(box().r, b0.r, 0.3f));
    Undo()->Redo();
    Settle();
    EXPECT_TRUE(Near(box().l, b1.l, 0.3f) && Near(box().r, b1.r, 0.3f));
  }
  Click(BlankArea());
  Shot("edit-dragged-to-the-edges");

  ASSERT_TRUE(SaveAndCheck(path));
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  const uint8_t* blue = page.At(2, 792 - 210);
  EXPECT_TRUE(blue[2] > 150 && blue[0] < 100) << "the picture against the left edge";
  const uint8_t* pink = page.At(609, 792 - 410);
  EXPECT_TRUE(pink[0] > 180 && pink[1] < 100 && pink[2] > 100) << "the path against the right edge";
  int ink = 0;
  for (int y = 792 - 712; y < 792 - 688; ++y)
    for (int x = 0; x < 12; ++x) ink += page.At(x, y)[0] < 100 ? 1 : 0;
  EXPECT_GT(ink, 5) << "the paragraph's first letters against the left edge";
}

// ---- placing images ------------------------------------------------------------------------------------

TEST_F(Edit, AddImageToolPlacesPngAndJpegAtTheClick) {
  std::string path = WorkCopy("page.pdf", "work-add.pdf");
  ASSERT_NE(Open(path), nullptr);
  MoveTo(Client(300, 300));
  struct Placed {
    const char* file;
    float x, y;
    int w, h;  // points, at most 200 a side
  } cases[] = {{"badge.png", 330, 700, 200, 50}, {"tall.jpg", 420, 330, 50, 200}};
  int count = Core()->GetObjectCount();
  for (const Placed& c : cases) {
    SCOPED_TRACE(c.file);
    g_chosenFile = CString(doctest::Wide(Data(c.file)).c_str());
    mdi_->SendMessage(WM_COMMAND, 12784, 0);
    Settle();
    auto* module = static_cast<CEditContentModule*>(g_app.FindModule("EditContent"));
    ASSERT_NE(module->GetAddImageTool()->GetPreview(), nullptr);
    EXPECT_LE(module->GetAddImageTool()->GetPreview()->GetWidth(), 100);
    POINT click = Client(c.x, c.y);
    MoveTo(POINT{click.x - 30, click.y - 20});
    MoveTo(click);
    if (c.w == 200) Shot("edit-add-image-preview");
    // The page point under the click, before the task panel's image page narrows the view.
    CFloatPoint at;
    Page()->DeviceToPagePoint(click, &at);
    Click(click);
    ASSERT_EQ(Core()->GetObjectCount(), ++count);
    IQndCore_PageObject* placed = Core()->GetObject(count - 1);
    ASSERT_NE(placed->AsImage(), nullptr);
    Box b = BoxOf(placed);
    EXPECT_TRUE(Near(b.l, at.x, 0.5f) && Near(b.t, at.y, 0.5f))
        << "top-left corner at the click: " << b.l << "," << b.t << " for " << at.x << "," << at.y;
    EXPECT_TRUE(Near(b.r - b.l, c.w, 0.5f) && Near(b.t - b.b, c.h, 0.5f));
    EXPECT_STREQ(QndGetAppServices()->GetCurrentTool()->GetName(), "EditPara");
    EXPECT_EQ(Selected()->GetObject(), placed);
    EXPECT_TRUE(doc_->IsModified());
  }
  // Undo takes the last one away; redo brings it back.
  Undo()->Undo();
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), count - 1);
  Undo()->Redo();
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), count);

  // A file that is no picture: a message, nothing placed, the hand tool takes over.
  std::atomic<bool> boxSeen{false};
  std::thread answer = AnswerMessageBox(&boxSeen);
  g_chosenFile = CString(doctest::Wide(Data("broken.png")).c_str());
  mdi_->SendMessage(WM_COMMAND, 12784, 0);
  answer.join();
  Settle();
  EXPECT_TRUE(boxSeen);
  EXPECT_STREQ(QndGetAppServices()->GetCurrentTool()->GetName(), "Hand");
  EXPECT_EQ(Core()->GetObjectCount(), count);

  // Files dropped on the window: the file that is no picture is skipped with a message, the JPEG
  // is placed and selected in the editing tool, one undo step.
  CArray<CString, const CString&> dropped;
  dropped.Add(CString(doctest::Wide(Data("broken.png")).c_str()));
  dropped.Add(CString(doctest::Wide(Data("tall.jpg")).c_str()));
  boxSeen = false;
  answer = AnswerMessageBox(&boxSeen);
  mdi_->DropImageFiles(dropped);
  answer.join();
  Settle();
  EXPECT_TRUE(boxSeen);
  ASSERT_EQ(Core()->GetObjectCount(), count + 1);
  EXPECT_EQ(Selected()->GetObject(), Core()->GetObject(count));
  EXPECT_STREQ(QndGetAppServices()->GetCurrentTool()->GetName(), "EditPara");
  Box dropBox = BoxOf(Core()->GetObject(count));
  EXPECT_TRUE(Near(dropBox.r - dropBox.l, 50, 0.5f) && Near(dropBox.t - dropBox.b, 200, 0.5f));
  Undo()->Undo();
  Settle();
  EXPECT_EQ(Core()->GetObjectCount(), count);

  ASSERT_TRUE(SaveAndCheck(path));
  doctest::ShellResult list = doctest::RunHostShell("pdfimages -list " + doctest::Quote(doctest::PosixPath(path)));
  // The PNG keeps its transparency as a soft mask; both at their own pixel sizes.
  EXPECT_TRUE(ListsImage(list.output, "image", 400, 100, "rgb")) << list.output;
  EXPECT_TRUE(ListsImage(list.output, "smask", 400, 100, "gray")) << list.output;
  EXPECT_TRUE(ListsImage(list.output, "image", 100, 400, "rgb")) << list.output;
  viewtest::Shot page;
  ASSERT_TRUE(Pdftoppm(path, 1, 612, 792, &page));
  // The badge's red disc (the picture's middle) lies 100 points right of the click, 25 below.
  const uint8_t* disc = page.At(330 + 100, 792 - (700 - 25));
  EXPECT_TRUE(IsRed(disc)) << int(disc[0]) << "," << int(disc[1]) << "," << int(disc[2]);
  // Where the badge is transparent the page shows through (white).
  const uint8_t* clear = page.At(330 + 150, 792 - (700 - 5));
  EXPECT_TRUE(clear[0] > 240 && clear[1] > 240 && clear[2] > 240);
  ExpectShownAsPdftoppm(path, "edit-add-image-saved");
}

// ---- pages whose content is partly unreadable ----------------------------------------------------------

// A picture placed on a page whose content the core stops reading part way goes in before that
// part, which stays byte for byte; where nothing can go there (a clip in force would cut the
// picture), saving keeps the page's content and says so.
TEST_F(Edit, PicturePlacedBeforeContentNotRead) {
  std::string before, after, path;
  PlaceBadgeAndSave("stop-in-text.pdf", false, &before, &after, &path);
  // The original's bytes from the operator the core cannot read on stand whole after the picture.
  std::string unread = before.substr(before.find("756e646566696e6564"));  // "undefined"
  EXPECT_NE(after.find(unread), std::string::npos) << after;
  EXPECT_GT(after.size(), before.size());
  ExpectShownAsPdftoppm(path, "edit-unread-content-placed");
}

TEST_F(Edit, PageKeepsContentNotReadWhereNothingFitsBeforeIt) {
  std::string before, after, path;
  PlaceBadgeAndSave("stop-in-clip.pdf", true, &before, &after, &path);
  EXPECT_EQ(after, before);
}

// ---- refusals ------------------------------------------------------------------------------------------

TEST_F(Edit, LockedDocumentRefusesEditing) {
  ASSERT_NE(Open(Data("locked.pdf")), nullptr);
  EditTool();
  MoveTo(Client(300, 300));
  int objects = Core()->GetObjectCount();
  int modify = 1, a, b, c, d, e, f;
  doc_->GetPermissions(&modify, &a, &b, &c, &d, &e, &f);
  ASSERT_EQ(modify, 0) << "full access " << doc_->GetCoreDocument()->HasFullAccess() << " permissions "
                       << doc_->GetCoreDocument()->GetPermissions();
  // The permission password is asked first (cancelled here), then the refusal shows.
  std::atomic<bool> first{false}, second{false};
  auto answerBoth = [&](const std::string& shot) {
    first = second = false;
    return std::thread([&first, &second, shot] {
      HWND box = WaitForWindowClass(L"#32770", 8000);
      if (box == nullptr) return;
      first = true;
      Sleep(150);
      PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
      // The refusal is the next box, not the prompt still closing.
      for (int waited = 0; waited < 8000 && IsWindow(box) && IsWindowVisible(box); waited += 20) Sleep(20);
      second = AnswerBox(shot);
    });
  };
  std::thread answer = answerBoth("edit-locked-refusal");
  Click(Client(225, 210));
  answer.join();
  Settle();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_EQ(Tool()->GetEditState().paragraph, nullptr);
  EXPECT_EQ(Core()->GetObjectCount(), objects);
  EXPECT_FALSE(doc_->IsModified());

  // Picture files dropped on the window are refused the same way.
  CArray<CString, const CString&> dropped;
  dropped.Add(CString(doctest::Wide(Data("tall.jpg")).c_str()));
  answer = answerBoth("");
  mdi_->DropImageFiles(dropped);
  answer.join();
  Settle();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(Core()->GetObjectCount(), objects);
  EXPECT_FALSE(doc_->IsModified());
}
