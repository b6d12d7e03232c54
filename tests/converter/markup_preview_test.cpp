// What the preview and the rich copy make of a document: its kind, BBCode as HTML with nothing
// of the text turned into markup, HTML in ASCII.
#include <QTest>

#include "ConverterTestSupport.h"
#include "MarkupPreview.h"

// Feeds literal documents to KindOf, BbCodeToHtml and AsciiHtml and compares what comes back.
// Where a test has a twin whose name ends in _data, Qt Test calls the twin first, then runs the
// test once for each row, and QFETCH takes that row's values by column name and type. A column
// changed in one of the two must therefore be changed in the other.
class MarkupPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void kindFollowsTheMarkup_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("html");
    QTest::newRow("fragment") << "<div style=\"x\">Dim a</div>" << true;
    QTest::newRow("document") << "<!DOCTYPE html>\r\n<html>" << true;
    QTest::newRow("closing tag only") << "a</span>" << true;
    QTest::newRow("BBCode") << "[color=#000080]Dim[/color] a" << false;
    // A character reference alone does not make a document HTML: BBCode carries them too.
    QTest::newRow("escaped code") << "If a &#60; b Then" << false;
    QTest::newRow("comparison in plain text") << "a < b" << false;
    // Here and in the row with the div both kinds of markup occur. The expected kind follows the
    // tag that opens the text, leading space aside.
    QTest::newRow("BBCode holding the code's tags") << "[color=#008000]' <summary>[/color]" << false;
    QTest::newRow("BBCode with a comparison") << "[font=Mono]If a <b Then[/font]" << false;
    QTest::newRow("fragment holding brackets") << " <div>a[i] = [b][/b]</div>" << true;
  }

  void kindFollowsTheMarkup() {
    QFETCH(QString, document);
    QFETCH(bool, html);
    QCOMPARE(KindOf(document) == MarkupKind::Html, html);
  }

  void bbCodeBecomesSafeHtml_data() {
    QTest::addColumn<QString>("bbcode");
    QTest::addColumn<QString>("html");
    QTest::newRow("colour") << "[color=#000080]Dim[/color] a" << "<span style=\"color:#000080\">Dim</span> a";
    QTest::newRow("named colour, any case") << "[COLOR=navy]x[/Color]" << "<span style=\"color:navy\">x</span>";
    QTest::newRow("font") << "[font=DejaVu Sans Mono]x[/font]"
                          << "<span style=\"font-family:'DejaVu Sans Mono'\">x</span>";
    QTest::newRow("quoted font") << "[font=\"Courier New\"]x[/font]" << "<span style=\"font-family:'Courier New'\">x</span>";
    QTest::newRow("bold, italic, rule") << "[b]a[/b][i]b[/i][hr]c" << "<b>a</b><i>b</i><hr>c";
    QTest::newRow("line ends") << "a\r\nb\nc" << "a<br>b<br>c";
    QTest::newRow("text that looks like HTML") << "<script>alert(1)</script> & \"q\""
                                               << "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot;";
    QTest::newRow("character references stay") << "a&#160;b &#60; &amp; &#x41;" << "a&#160;b &#60; &amp; &#x41;";
    // Accepting this value would add a second declaration to the style attribute, so both the
    // opening and the closing tag stay as text.
    QTest::newRow("colour that is no colour") << "[color=red;background:url(x)]x[/color]"
                                              << "[color=red;background:url(x)]x[/color]";
    QTest::newRow("font that would end the style") << "[font=a'b]x[/font]" << "[font=a'b]x[/font]";
    QTest::newRow("unknown tag") << "[url=http://x]y[/url]" << "[url=http://x]y[/url]";
    // The index [i] reads as an italic tag, while [0] is no tag. The open <i> is closed at the end
    // of the text, so the HTML stays balanced.
    QTest::newRow("array index in code") << "a[i] = b[0]" << "a<i> = b[0]</i>";
    QTest::newRow("closing tag never opened") << "x[/b]" << "x[/b]";
    QTest::newRow("unclosed tags are closed") << "[b][color=red]x" << "<b><span style=\"color:red\">x</span></b>";
    // Closing [b] first closes the [i] still open inside it; y then stands outside both.
    QTest::newRow("outer close closes inner") << "[b][i]x[/b]y" << "<b><i>x</i></b>y";
  }

  void bbCodeBecomesSafeHtml() {
    QFETCH(QString, bbcode);
    QFETCH(QString, html);
    QCOMPARE(BbCodeToHtml(bbcode), html);
  }

  void htmlForOtherReadersIsAscii() {
    // The four UTF-8 bytes are one character, U+1F600, held in a QString as two surrogates. It
    // must give the single reference 128512. The &amp; at the end must not be escaped again.
    const QString html = QString("<b>x</b>") + QChar(0xA0) + QChar(0xE9) + QString::fromUtf8("\xF0\x9F\x98\x80") + "&amp;";
    QCOMPARE(AsciiHtml(html), QString("<b>x</b>&#160;&#233;&#128512;&amp;"));
  }
};

CONVERTER_TEST_MAIN(MarkupPreviewTest)
#include "markup_preview_test.moc"
