/*
 * Shows one of two preset lists beside a preview of the selected file, and turns presses and arrow
 * keys into a selection. A user selection runs synchronously: the list changes its selected row
 * and sends a change message, changeListenerCallback() updates the preview, and then
 * onSelectionChanged is called. selectByName() takes the silent way, with no message, so marking a
 * table does not load it. Both lists exist all the time and keep their own selection; currentList
 * decides which one is scrolled, previewed and listened to.
 */
#include "tableeditor/browser/TableBrowser.h"

#include "engine/tables/TableIdentifiers.h"
#include "model/CompressedTreeFile.h"

namespace tessel::tables
{
namespace
{
juce::Colour scaled (juce::Colour c)
{
    // The product is truncated, not rounded: 255 gives 204 and 51 gives 40. Alpha is kept.
    const auto channel = [] (juce::uint8 v) { return static_cast<juce::uint8> (static_cast<float> (v) * 0.8f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Half to the even neighbour.
int roundEven (double v)
{
    // Relies on the default floating-point rounding mode; 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (v);
}

class TransparentTopLine : public juce::FocusOutline::OutlineWindowProperties
{
public:
    juce::Rectangle<int> getOutlineBounds (juce::Component& c) override { return c.getScreenBounds(); }
    void drawOutline (juce::Graphics& g, int width, int) override
    {
        // With alpha 0 the fill leaves no mark, so a component given this outline shows no sign of
        // focus.
        g.setColour (juce::Colours::white.withAlpha (0.0f));
        g.fillRect (0, 0, width, 5);
    }
};
}

TableBrowser_LF::TableBrowser_LF()
{
    // Runs first so that the two scroll bar colours below replace whatever it sets.
    initialiseColours();
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff48f0ef));
    setColour (juce::ScrollBar::backgroundColourId, getPanelColour());
}

juce::Colour TableBrowser_LF::getPanelColour() const
{
    // The colour is asked for only if it has been set, since findColour() on a missing one trips a
    // JUCE assertion.
    const auto background = isColourSpecified (juce::ResizableWindow::backgroundColourId)
                                ? findColour (juce::ResizableWindow::backgroundColourId)
                                : juce::Colours::black;
    return scaled (background);
}

std::unique_ptr<juce::FocusOutline> TableBrowser_LF::createFocusOutlineForComponent (juce::Component& component)
{
    if (component.getName() == "textbar")
        return tessel::upb::LookAndFeel::createFocusOutlineForComponent (component);
    return std::make_unique<juce::FocusOutline> (std::make_unique<TransparentTopLine>());
}

void TableBrowser_LF::drawInfoLabel (juce::Graphics& g, juce::Label& label, float, bool lowerText, bool hideText)
{
    const float w = (float) label.getWidth(), h = (float) label.getHeight();
    // The bar is drawn here and the base gets a background width of 0 instead of the caller's. A
    // 300 x 100 label has a bar 290 wide and 70 high, starting at y = 15.
    g.setColour (getAlternateBackgroundColour());
    g.fillRoundedRectangle (0.0f, 0.15f * h, juce::jmax (0.0f, w - 10.0f), 0.7f * h, getCornerSize());
    tessel::upb::LookAndFeel::drawInfoLabel (g, label, 0.0f, lowerText, hideText);
}

TableBrowser::TableBrowser()
{
    setWantsKeyboardFocus (true);
    setLookAndFeel (&lookAndFeel);

    viewport.setScrollBarsShown (true, false);
    viewport.setWantsKeyboardFocus (false);
    // false leaves ownership with this class: the lists are members and must not be deleted when
    // the view switches.
    viewport.setViewedComponent (currentList, false);
    addAndMakeVisible (viewport);

    for (auto* list : { &wavetableList, &lfoTableList })
    {
        list->addChangeListener (this);
        // true includes nested components, so double clicks on the rows reach mouseDoubleClick().
        list->addMouseListener (this, true);
    }

    addAndMakeVisible (listTitle);
    addAndMakeVisible (notesTitle);
    visualiser.setBackgroundColour (lookAndFeel.getPanelColour());
    addAndMakeVisible (visualiser);
    notesLabel.lowerText = true;
    notesLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (notesLabel);
    addAndMakeVisible (initButton);
    addAndMakeVisible (closeButton);

    GUI_Base::propagateLookAndFeel (*this, &lookAndFeel);
}

TableBrowser::~TableBrowser()
{
    for (auto* list : { &wavetableList, &lfoTableList })
    {
        list->removeChangeListener (this);
        list->removeMouseListener (this);
    }
    viewport.setViewedComponent (nullptr, false);
    // lookAndFeel is a member and is gone before the Component base is destroyed, so the reference
    // to it has to be dropped here.
    setLookAndFeel (nullptr);
}

void TableBrowser::setTableKind (bool lfoTable)
{
    currentList = lfoTable ? &lfoTableList : &wavetableList;
    if (viewport.getViewedComponent() != currentList)
        viewport.setViewedComponent (currentList, false);
    listTitle.title = lfoTable ? "LFO Table" : "Wavetable";
    listTitle.repaint();
    resized();
}

void TableBrowser::selectByName (const juce::String& name)
{
    // Null means an empty list. An unknown name selects the first row instead, so the preview can
    // show a file other than the one asked for.
    if (currentList->selectByName (name) == nullptr)
        return;
    scrollToSelectedRow();
    updatePreview();
}

void TableBrowser::scrollToSelectedRow()
{
    auto* row = currentList->getSelectedRow();
    if (row == nullptr)
        return;
    const auto corner = row->getPosition();
    // Just the corner is tested: a row cut off at the lower edge counts as visible and the view
    // stays still. Otherwise the row moves to the top of the view, as far as the list's length
    // allows.
    if (viewport.getViewArea().contains (corner))
        return;
    viewport.setViewPosition (corner);
}

void TableBrowser::updatePreview()
{
    const auto path = currentList->getSelectedPath();
    // A category row has no path; the last preview then stays.
    if (path.isEmpty())
        return;
    visualiser.loadTableFile (path);
    const auto tree = tessel::loadGzippedValueTree (juce::File (path), tessel::treeLimits::table);
    notesLabel.setText (tree[TableIDs::notes].toString(), juce::dontSendNotification);
}

void TableBrowser::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The hidden list is connected as well, but its changes must not replace the shown preview.
    if (source != currentList)
        return;
    updatePreview();
    if (onSelectionChanged)
        onSelectionChanged();
}

bool TableBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::upKey && key.getKeyCode() != juce::KeyPress::downKey)
        return false;
    currentList->selectNext (key.getKeyCode() == juce::KeyPress::upKey ? -1 : 1);
    scrollToSelectedRow();
    // The key counts as used even at the end of the list, where the selection does not move.
    return true;
}

void TableBrowser::visibilityChanged()
{
    // isVisible() can be true inside a hidden parent, where focus cannot be taken.
    if (isVisible() && isShowing())
        currentList->grabKeyboardFocus();
}

void TableBrowser::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The first press of the double click has already selected the row and reported it, so all
    // that is left is to hide the browser.
    if (dynamic_cast<WavetablePresetList::RowComponent*> (event.originalComponent) != nullptr)
        setVisible (false);
}

void TableBrowser::paint (juce::Graphics& g)
{
    const auto panel = lookAndFeel.getPanelColour();
    g.setColour (panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 11.0f);
    g.fillRoundedRectangle (footer.toFloat(), 11.0f);
    g.setColour (juce::Colour (0xff83babe));
    g.drawLine ((float) footer.getX(), (float) footer.getY(), (float) footer.getRight(), (float) footer.getY(), 3.0f);
}

void TableBrowser::resized()
{
    const int W = getWidth(), H = getHeight();
    // At 1000 x 800 the footer is 96 high (c) and the content 684 (b), with a list column of 400
    // (a) and a title of 68 (t). The viewport gets (10, 78, 400, 616), the visualiser (410, 64,
    // 580, 378) and the notes (410, 510, 580, 184), so both columns end at y = 694, 10 above the
    // footer.
    const int c = juce::jmin (H, roundEven (0.12 * H));
    footer = { 0, H - c, W, c };

    const int d = juce::jmax (W - 20, 0);
    const int a = juce::jmin (d, roundEven (0.4 * W));
    const int b = juce::jmax (H - c - 20, 0);
    const int t = juce::jmin (b, (int) (0.1 * b));

    listTitle.setBounds (10, 10, a, t);
    // Each list is made as high as all its rows together; the viewport scrolls over that height.
    for (auto* list : { &wavetableList, &lfoTableList })
        list->setSize (a, WavetablePresetList::rowHeight * list->getNumRows());
    viewport.setBounds (10, t + 10, a, b - t);

    const int g = juce::jmin (b, (int) (0.8 * t));
    const int r = b - g;
    const int v = juce::jmin (r, (int) (0.6 * r));
    visualiser.setBounds (a + 10, g + 10, d - a, v);

    const int n = juce::jmin (r - v, t);
    notesTitle.setBounds (a + 10, g + v + 20, d - a, n);
    notesLabel.setBounds (a + 10, g + v + 10 + n, d - a, r - v - n);

    // At 1000 x 800 both buttons are 138 x 72 at y = 716, with Init at x = 6 and Close centred at
    // x = 431.
    const int slot = roundEven (0.15 * W);
    const int u = juce::jmax (juce::jmin (footer.getWidth(), slot) - 12, 0);
    const int e = juce::jmax (c - 24, 0);
    initButton.setBounds (6, H - c + 12, u, e);
    const int u2 = juce::jmax (juce::jmin (W - juce::jmin (W, slot), slot) - 12, 0);
    closeButton.setBounds (W / 2 - u2 / 2, H - c + c / 2 - e / 2, u2, e);
}
}
