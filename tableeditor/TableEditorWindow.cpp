/*
 * Fits a table editor of fixed size into a panel of variable size: the constructor lays the editor
 * out once at the skin image's size, and a resize then changes just its scale, taken from the
 * window's width. Dragging the top strip and pulling the corner both pass through the constrainer,
 * which clamps against the parent, so the size limits and the shadow wait for
 * parentHierarchyChanged(). The shadow is a sibling in the parent, not a child, and follows the
 * window as its component listener. resized() also writes the size into the user settings, where
 * the next window's constructor reads it.
 */
#include "tableeditor/TableEditorWindow.h"

#include "gui/skin/ArchiveImageSource.h"
#include "model/settings/SettingsIds.h"

namespace
{
const char closeIcon[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="23" height="23" viewBox="0 0 23 23">
<path d="M5 5 L18 18 M18 5 L5 18" stroke="#000000" stroke-width="3" stroke-linecap="round" fill="none"/></svg>)";

namespace settingsids = tessel::settings::ids;
}

//==============================================================================
void TableEditorWindow::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                  const juce::Rectangle<int>& limits, bool top, bool left, bool bottom,
                                                  bool right)
{
    // The base class applies the size limits and the aspect ratio first and the parent has the
    // last word, so a window larger than its parent is cut down even where that breaks the ratio.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
    if (window != nullptr && window->getParentComponent() != nullptr)
        bounds = constrainInParent (bounds, window->getParentWidth(), window->getParentHeight());
}

juce::Rectangle<int> TableEditorWindow::Constrainer::constrainInParent (juce::Rectangle<int> b, int parentWidth, int parentHeight)
{
    // The size is cut first, so the room left for x and y is measured with the final size. In a
    // 1000 x 800 parent, (900, -20, 300, 200) keeps its size and becomes (700, 0, 300, 200).
    const int w = juce::jmin (b.getWidth(), parentWidth), h = juce::jmin (b.getHeight(), parentHeight);
    const int x = juce::jlimit (0, juce::jmax (0, parentWidth - w), b.getX());
    const int y = juce::jlimit (0, juce::jmax (0, parentHeight - h), b.getY());
    return { x, y, w, h };
}

void TableEditorWindow::DraggableRegion::mouseDown (const juce::MouseEvent& e)
{
    // The event arrives in the strip's coordinates, but it is the window that moves, so the
    // dragger needs it relative to the window.
    if (auto* window = getParentComponent())
        dragger.startDraggingComponent (window, e.getEventRelativeTo (window));
}

void TableEditorWindow::DraggableRegion::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* window = getParentComponent())
        dragger.dragComponent (window, e.getEventRelativeTo (window), constrainer);
}

//==============================================================================
TableEditorWindow::ShadowImageComponent_::ShadowImageComponent_ (juce::Component& window) : target (&window)
{
    // The shadow reaches past the window's edges, and clicks there must go to whatever lies
    // beneath.
    setInterceptsMouseClicks (false, false);
    window.addComponentListener (this);
}

TableEditorWindow::ShadowImageComponent_::~ShadowImageComponent_()
{
    if (target != nullptr)
        target->removeComponentListener (this);
}

void TableEditorWindow::ShadowImageComponent_::componentMovedOrResized (juce::Component& window, bool, bool resized)
{
    // A window 1500 wide gets a margin of 30: this component becomes 1560 wide, and the box drawn
    // at (30, 30) matches the window's own outline.
    const int m = (int) (0.02 * window.getWidth());
    setBounds (window.getBounds().expanded (m));
    if (image.isValid() && ! resized)
        return;
    // Drawn once per size; a move only moves it.
    image = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    juce::Graphics g (image);
    juce::Path box;
    box.addRoundedRectangle ((float) m, (float) m, (float) (getWidth() - 2 * m), (float) (getHeight() - 2 * m), 12.0f);
    juce::DropShadow (juce::Colour (0x90000000), 20, { 0, 10 }).drawForPath (g, box);
    repaint();
}

void TableEditorWindow::ShadowImageComponent_::componentVisibilityChanged (juce::Component& window)
{
    setVisible (window.isVisible());
}

void TableEditorWindow::ShadowImageComponent_::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImageAt (image, 0, 0);
}

//==============================================================================
juce::Point<int> TableEditorWindow::initialSize (const juce::var& storedWidth, const juce::var& storedHeight, int w, int h)
{
    // An empty var converts to 0, and one unusable dimension discards both. A 2000 x 1140 image
    // then gives 1500 x 855.
    const int width = storedWidth, height = storedHeight;
    if (width <= 0 || height <= 0)   // unset (-1), missing or zero: the default size
        return { (int) (0.75 * w), (int) (0.75 * h) };
    return { width, height };
}

TableEditorWindow::TableEditorWindow (tessel::InstrumentContext& context)
    : closeButton (closeIcon, sizeof (closeIcon) - 1, juce::Colour (0xff48f0ef), juce::Colour (0xff48f0ef),
                   juce::Colour (0xff48f0ef)),
      editor (context)
{
    const auto background = tessel::ArchiveImageSource::shared().getImage (
        "Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg");
    // Without the skin the editor keeps its design size, so the window still opens.
    imageWidth = background.isValid() ? background.getWidth() : TableEditor::designWidth;
    imageHeight = background.isValid() ? background.getHeight() : TableEditor::designHeight;
    setBounds (0, 0, imageWidth, imageHeight);
    constrainer.window = this;
    constrainer.setFixedAspectRatio ((double) imageWidth / (double) imageHeight);

    editor.setBounds (10, 10, juce::jmax (imageWidth - 20, 0), juce::jmax (imageHeight - 20, 0));

    // Set only after setBounds() above, because resized() stores the size as soon as userSettings
    // is there: the image size would overwrite the stored size before it is read.
    userSettings = context.userSettings;
    const auto size = userSettings != nullptr
                          ? initialSize ((*userSettings)[settingsids::tableEditorWidth], (*userSettings)[settingsids::tableEditorHeight], imageWidth, imageHeight)
                          : initialSize ({}, {}, imageWidth, imageHeight);

    addAndMakeVisible (editor);
    addAndMakeVisible (resizer);
    dragRegion.constrainer = &constrainer;
    addAndMakeVisible (dragRegion);
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);
    setSize (size.x, size.y);
}

TableEditorWindow::~TableEditorWindow()
{
    // Takes the shadow out of the parent and off this window's listener list while the window's
    // other members still exist.
    shadow.reset();
}

void TableEditorWindow::selectPage (int index)
{
    if (index >= 0 && index < TableEditor::pageCount)
        editor.pageButtons[(size_t) index]->onClick();
}

void TableEditorWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2b2929));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
}

void TableEditorWindow::resized()
{
    if (userSettings != nullptr)
    {
        userSettings->setProperty (settingsids::tableEditorWidth, getWidth(), nullptr);
        userSettings->setProperty (settingsids::tableEditorHeight, getHeight(), nullptr);
    }

    // The transform scales the editor's 10 pixel margin too, so the controls are placed from its
    // transformed bounds. With a 2000 x 1140 image and a window 1000 wide, s is 0.5 and e is (5,
    // 5, 990, 560): the resizer gets (975, 545, 20, 20), the close button (5, 5, 19, 19) and the
    // drag strip (24, 5, 971, 24).
    const double s = (double) getWidth() / (double) imageWidth;
    editor.setTransform (juce::AffineTransform::scale ((float) s));
    const auto e = editor.getBoundsInParent();
    const int corner = (int) (40 * s), closeSize = (int) (38 * s);
    const int cw = juce::jmin (e.getWidth(), corner), ch = juce::jmin (e.getHeight(), corner);
    resizer.setBounds (e.getRight() - cw, e.getBottom() - ch, cw, ch);

    // The strip's height stops above the resizer, so the two don't overlap in a very low window.
    const int t = juce::jmin (e.getHeight() - ch, (int) (49 * s));
    const int closeWidth = juce::jmin (e.getWidth(), closeSize);
    closeButton.setBounds (e.getX(), e.getY(), closeWidth, juce::jmin (closeSize, t));
    dragRegion.setBounds (e.getX() + closeWidth, e.getY(), e.getWidth() - closeWidth, t);
}

void TableEditorWindow::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
    {
        // The shadow belongs to the old parent's children and would stay there when the window
        // leaves.
        shadow.reset();
        return;
    }
    const auto atLeastOne = [] (int v) { return v < 1 ? 0 : v; };
    const int minW = atLeastOne ((int) (0.2 * imageWidth)), minH = atLeastOne ((int) (0.2 * imageHeight));
    // The maximum is never let below the minimum: with an image 2000 wide the minimum is 400, so a
    // parent 300 wide also gives a maximum of 400, and constrainInParent() does the final cut to
    // 300.
    constrainer.setSizeLimits (minW, minH, juce::jmax (minW, (int) (0.97 * parent->getWidth())),
                               juce::jmax (minH, (int) (0.97 * parent->getHeight())));

    // This callback also runs when an ancestor further up changes; the parent is then the same and
    // the shadow can stay.
    if (shadow != nullptr && shadow->getParentComponent() == parent)
        return;
    shadow = std::make_unique<ShadowImageComponent_> (*this);
    parent->addAndMakeVisible (*shadow);
    // A newly added child lies on top of its siblings, so without this the shadow would cover the
    // window.
    shadow->toBehind (this);
    shadow->setBounds (getBounds().expanded (20));
    // addAndMakeVisible() has just shown the shadow, even if the window itself is hidden.
    shadow->setVisible (isVisible());
}
