// Page objects of the core (images, paths, XML import and export) as outside readers see them
// through qpdf, pdfimages and pdftoppm, also on pages of thousands of objects and on pages of
// numbers beyond every range; a page left untouched is not written anew.
#include "content_beyond_range.h"
#include "edit_support.h"

namespace edit_test {

namespace {

int ImageCount(const std::string& path) {
  std::string list = Shell("pdfimages -list '" + path + "'");
  int lines = 0;
  std::istringstream in(list);
  std::string line;
  while (std::getline(in, line))
    if (line.find(" image ") != std::string::npos) ++lines;
  return lines;
}

TEST(PageObjects, OperationsSeenByOutsideReaders) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  int count = page->GetObjectCount();
  IQndCore_PageObject* image = nullptr;
  IQndCore_PageObject* path = nullptr;
  for (int i = 0; i < count; ++i) {
    IQndCore_PageObject* o = page->GetObject(i);
    if (o->AsImage()) image = o;
    if (o->AsPath() && !path) path = o;
  }
  ASSERT_NE(image, nullptr);
  ASSERT_NE(path, nullptr);
  QndCore_FloatRect box;
  image->GetBBox(&box);
  EXPECT_NEAR(box.right - box.left, 96, 0.5);
  // Move, rotate and z-order.
  path->Translate(10, -20);
  // A copy put in the middle of the list is where it was put.
  IQndCore_PageObject* middle = path->Clone();
  IQndCore_PageObject* second = page->GetObject(1);
  ASSERT_TRUE(page->InsertObject(1, middle));
  EXPECT_EQ(page->GetObjectIndex(middle), 1);
  EXPECT_EQ(page->GetObjectIndex(second), 2);
  ASSERT_TRUE(page->RemoveObject(middle));
  image->Rotate(90);
  QndCore_FloatRect turned;
  image->GetBBox(&turned);
  EXPECT_NEAR(turned.right - turned.left, 72, 0.5);
  EXPECT_NEAR(turned.top - turned.bottom, 96, 0.5);
  ASSERT_TRUE(page->SendToBack(image));
  EXPECT_EQ(page->GetObjectIndex(image), 0);
  ASSERT_TRUE(page->BringToFront(image));
  EXPECT_EQ(page->GetObjectIndex(image), count - 1);
  // Place a picture with transparency, clone it, replace the clone's picture, crop and delete.
  IQndCore_PageObject* placed = page->AddImageObject(Wide(Data("alpha.gif")).c_str(), 400, 600, 80, 60, 255);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(page->GetObjectIndex(placed), count);
  IQndCore_PageObject* clone = placed->Clone();
  clone->Translate(0, -100);
  ASSERT_TRUE(page->InsertObject(page->GetObjectCount(), clone));
  IQndCore_PageObject* replaced = page->ReplaceImage(clone, Wide(Data("opaque.jpg")).c_str());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(page->GetObjectIndex(clone), -1);
  replaced->AsImage()->SetClipRect(400, 500, 440, 560);
  ASSERT_TRUE(page->GenerateContent());
  std::string saved = Temp("objects.pdf");
  ASSERT_TRUE(doc.Save(saved));
  ExpectQpdfClean(saved);
  std::string list = Shell("pdfimages -list '" + saved + "'");
  EXPECT_NE(list.find("smask"), std::string::npos) << list;  // the placed picture's transparency
  EXPECT_EQ(ImageCount(saved), 4) << list;                  // two images, one soft mask, one replaced
  EXPECT_NE(list.find("   64    48"), std::string::npos) << list;
  // The crop leaves the clipped part of the replaced picture white; the moved rectangle is drawn
  // at its new place.
  Picture pic = Draw(saved, 1);
  auto at = [&](int x, int yUp) {
    size_t i = (static_cast<size_t>(pic.h - 1 - yUp) * pic.w + x) * 3;
    return std::vector<int>{pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]};
  };
  EXPECT_EQ(at(460, 520), (std::vector<int>{255, 255, 255}));
  EXPECT_NE(at(420, 530), (std::vector<int>{255, 255, 255}));
  EXPECT_NE(at(190, 285), (std::vector<int>{255, 255, 255}));
  // The picture turned a quarter counter-clockwise: its top (green) is on the left now, its
  // bottom (yellow) on the right.
  EXPECT_LT(at(268, 336)[0] + 100, at(328, 336)[0]) << at(268, 336)[0] << " " << at(328, 336)[0];
  // Delete the placed picture: one image and its mask fewer.
  ASSERT_TRUE(page->RemoveObject(placed));
  ASSERT_TRUE(page->GenerateContent());
  ASSERT_TRUE(doc.Save(saved));
  EXPECT_EQ(ImageCount(saved), 2);
  // Export the picture as PNG, at its own size.
  std::string png = Temp("export.png");
  std::remove(png.c_str());
  ASSERT_TRUE(replaced->AsImage()->SaveToFile(Wide(png).c_str()));
  EXPECT_EQ(Shell("identify -format '%w %h' '" + png + "'"), "64 48");
}

// The picture an image object shows, as the image panel previews it; a PNG that names a background
// keeps its transparency when placed.
TEST(PageObjects, PictureOfAnImageAndPngTransparency) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  IQndCore_PageObject* placed = page->AddImageObject(Wide(Data("alpha.png")).c_str(), 300, 300, 50, 20, 255);
  ASSERT_NE(placed, nullptr);
  IQndCore_Image* image = placed->GetImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 50);
  EXPECT_EQ(image->GetHeight(), 20);
  IQndCore_Bitmap* small = image->GetBitmap(25, 10);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->GetWidth(), 25);
  EXPECT_EQ(small->GetHeight(), 10);
  ASSERT_EQ(small->GetBPP(), 32);
  const uint8_t* row = small->GetBuffer() + 5 * ((25 * 32 + 31) / 32 * 4);
  EXPECT_GT(row[2 * 4 + 3], 250) << "the red half is opaque";
  EXPECT_EQ(row[22 * 4 + 3], 0) << "the other half is transparent";
  small->Release();
  EXPECT_EQ(image->GetBitmap(0, 10), nullptr);
  for (int i = 0; i < page->GetObjectCount(); ++i) {
    IQndCore_PageObject* o = page->GetObject(i);
    if (o->AsImage() == nullptr) {
      EXPECT_EQ(o->GetImage(), nullptr);
    }
  }
  ASSERT_TRUE(page->GenerateContent());
  std::string saved = Temp("alpha-png.pdf");
  ASSERT_TRUE(doc.Save(saved));
  std::string list = Shell("pdfimages -list '" + saved + "'");
  std::istringstream lines(list);
  bool mask = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string pageNo, num, type, width, height, color;
    fields >> pageNo >> num >> type >> width >> height >> color;
    if (type == "smask" && width == "50" && height == "20" && color == "gray") mask = true;
  }
  EXPECT_TRUE(mask) << list;
}

TEST(PageObjects, XmlRoundTripAndUntrustedInput) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* page = doc.Page(0);
  int count = page->GetObjectCount();
  int images = 0;
  for (int i = 0; i < count; ++i) {
    IQndCore_PageObject* o = page->GetObject(i);
    if (!o->AsImage() && !o->AsPath()) continue;
    images += o->AsImage() ? 1 : 0;
    IQndCore_XmlElement* xml = o->ExportXml(L"unused");
    ASSERT_NE(xml, nullptr);
    std::string text(static_cast<size_t>(xml->OutputToBuffer(nullptr, -1)), '\0');
    xml->OutputToBuffer(&text[0], static_cast<int>(text.size()));
    xml->Release();
    IQndCore_XmlElement* parsed = DERIR_ParseXmlFromBuf(text.data(), static_cast<int>(text.size()));
    ASSERT_NE(parsed, nullptr);
    IQndCore_PageObject* copy = DERIR_NewPageObjectFromXML(parsed, page, 300, 780);
    parsed->Release();
    ASSERT_NE(copy, nullptr);
    QndCore_FloatRect a, b;
    o->GetBBox(&a);
    copy->GetBBox(&b);
    EXPECT_NEAR(b.left, 300, 0.5);
    EXPECT_NEAR(b.top, 780, 0.5);
    EXPECT_NEAR(b.right - b.left, a.right - a.left, 0.5);
    EXPECT_NEAR(b.top - b.bottom, a.top - a.bottom, 0.5);
    ASSERT_TRUE(page->InsertObject(page->GetObjectCount(), copy));
  }
  ASSERT_TRUE(page->GenerateContent());
  std::string saved = Temp("xml.pdf");
  ASSERT_TRUE(doc.Save(saved));
  ExpectQpdfClean(saved);
  EXPECT_EQ(ImageCount(saved), 2 * images);
  // Untrusted XML: an entity, a foreign element, a file reference, a huge picture: nothing comes.
  const char* bad[] = {
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><PageObject type=\"3\" matrix=\"1 0 0 1 0 0\" pixels=\"&e;\"/>",
      "<Other type=\"2\"/>",
      "<PageObject type=\"3\" matrix=\"1 0 0 1 0 0\" png=\"/etc/passwd\"/>",
      "<PageObject type=\"3\" matrix=\"1 0 0 1 0 0\" pixels=\"//8AAP//AAB4nGNgAAAAAQAB\"/>",
      "<PageObject type=\"2\" matrix=\"1 0 0\" points=\"0 0 1 1\" flags=\"6 2\"/>",
  };
  for (const char* x : bad) {
    IQndCore_XmlElement* e = DERIR_ParseXmlFromBuf(x, static_cast<int>(std::strlen(x)));
    if (!e) continue;
    EXPECT_EQ(DERIR_NewPageObjectFromXML(e, page, 0, 0), nullptr) << x;
    e->Release();
  }
}

// Pages of thousands of filled squares (more than the 4,096 objects above which new resources are
// named from counters, and exactly that many), with a line of text: a translucent picture, an
// opaque one and a copy of the text placed, the content written back and saved. Each new name is
// one the resources hold (pdftoppm draws every object), the rest of the page draws as before.
TEST(PageObjects, PicturesPlacedOnPagesOfThousandsOfObjects) {
  const std::string blue = Temp("blue.png"), red = Temp("red.png");
  Shell("convert -size 20x10 xc:'#0000ff' '" + blue + "' && convert -size 20x10 xc:'#ff0000' '" + red + "'");
  for (int squares : {4096, 5000}) {
    SCOPED_TRACE(squares);
    std::string content = "0.5 g\n";
    for (int i = 0; i < squares; ++i)
      content += std::to_string(10 + (i % 64) * 4) + " " + std::to_string(10 + (i / 64) * 3) + " 2 2 re f\n";
    content += "0 g BT /F1 12 Tf 20 270 Td (Hello) Tj ET\n";
    const std::string original = Temp("squares-" + std::to_string(squares) + ".pdf");
    std::ofstream(original, std::ios::binary) << tolmark::test::AssemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        ">> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    Doc doc(original);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    ASSERT_EQ(page->GetObjectCount(), squares + 1);
    IQndCore_PageObject* text = page->GetObject(squares);
    ASSERT_EQ(text->GetType(), 1);
    ASSERT_NE(page->AddImageObject(Wide(blue).c_str(), 300, 200, 60, 40, 200), nullptr);
    ASSERT_NE(page->AddImageObject(Wide(red).c_str(), 300, 100, 60, 40, 255), nullptr);
    IQndCore_PageObject* copy = text->Clone();
    copy->Translate(280, -250);
    ASSERT_TRUE(page->InsertObject(page->GetObjectCount(), copy));
    ASSERT_TRUE(page->GenerateContent());
    const std::string saved = Temp("squares-" + std::to_string(squares) + "-placed.pdf");
    ASSERT_TRUE(doc.Save(saved));
    ExpectQpdfClean(saved);
    EXPECT_EQ(PageText(saved, 1), "Hello Hello");
    // pdftoppm's pixels, y down: the translucent blue over white, the opaque red.
    Picture before = Draw(original, 1), after = Draw(saved, 1);
    ASSERT_EQ(after.w, 400);
    ASSERT_EQ(after.h, 300);
    auto at = [&](int x, int yUp) {
      size_t i = (static_cast<size_t>(after.h - 1 - yUp) * after.w + x) * 3;
      return std::vector<int>{after.rgb[i], after.rgb[i + 1], after.rgb[i + 2]};
    };
    std::vector<int> translucent = at(330, 220), opaque = at(330, 120);
    EXPECT_NEAR(translucent[0], 55, 8);
    EXPECT_NEAR(translucent[1], 55, 8);
    EXPECT_NEAR(translucent[2], 255, 8);
    EXPECT_EQ(opaque, (std::vector<int>{255, 0, 0}));
    // Everything but the pictures and the copied text draws as it did.
    EXPECT_EQ(DiffOutside(before, after, Box{290, 30, 400, 300}), 0);
  }
}

// Pages whose content or fonts hold numbers beyond every range (content_beyond_range.h) written
// back with a picture placed: the sanitizer build finds no undefined conversion or overflow on the
// way, and the saved page reads as it did, the picture besides.
TEST(PageObjects, NumbersBeyondEveryRangeAreWrittenBack) {
  const std::string picture = Temp("beyond-range-picture.png");
  Shell("convert -size 20x10 xc:'#00ff00' '" + picture + "'");
  for (const tolmark::test::BeyondRangePage& made : tolmark::test::kBeyondRangePages) {
    SCOPED_TRACE(made.name);
    const std::string original = Temp(std::string("beyond-range-") + made.name + ".pdf");
    std::ofstream(original, std::ios::binary) << tolmark::test::BeyondRangePdf(made);
    Doc doc(original);
    ASSERT_TRUE(doc.ok);
    IQndCore_Page* page = doc.Page(0);
    ASSERT_NE(page->AddImageObject(Wide(picture).c_str(), 200, 20, 40, 20, 200), nullptr);
    ASSERT_TRUE(page->GenerateContent());
    const std::string saved = Temp(std::string("beyond-range-") + made.name + "-placed.pdf");
    ASSERT_TRUE(doc.Save(saved));
    // qpdf takes some of these numbers for errors of the content: the copy has no more of them.
    int before = 0, after = 0;
    Shell("qpdf --check '" + original + "'", &before);
    std::string check = Shell("qpdf --check '" + saved + "' 2>&1", &after);
    EXPECT_TRUE(after == 0 || after == before) << check;
    EXPECT_NE(PageText(saved, 1).find(made.text), std::string::npos) << PageText(saved, 1);
    Picture drawn = Draw(saved, 1);
    size_t i = (static_cast<size_t>(drawn.h - 1 - 30) * drawn.w + 220) * 3;
    EXPECT_LT(drawn.rgb[i] + drawn.rgb[i + 2], 160) << "the green picture";
  }
}

TEST(PageObjects, UntouchedPageIsNotRewritten) {
  Doc doc(Data("reportlab.pdf"));
  IQndCore_Page* first = doc.Page(0);
  IQndCore_Page* second = doc.Page(1);
  first->GetObject(0)->Translate(1, 0);
  ASSERT_TRUE(first->GenerateContent());
  ASSERT_TRUE(second->GenerateContent());
  std::string saved = Temp("untouched.pdf");
  ASSERT_TRUE(doc.Save(saved));
  std::string before = ContentOf(Data("reportlab.pdf"), 2);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ContentOf(saved, 2), before);
  EXPECT_NE(ContentOf(saved, 1), ContentOf(Data("reportlab.pdf"), 1));
}

}  // namespace

}  // namespace edit_test
