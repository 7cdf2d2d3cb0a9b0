/*
 * Shows a parameter's choice as a frame of a strip and changes it by click or popup menu. The
 * mouse handlers set the slider value, the attachment links that value to the parameter, and the
 * parameter listener rebuilds the menu so that the tick follows. Whether the menu holds items
 * decides the mouse mode: with items the press acts, without them the release does. buildMenu is
 * virtual but is also called during construction, where a derived version is not reached yet, so
 * the destination displays build their menus again in their own constructors.
 */
#include "gui/product/Zen_Display.h"

#include "gui/product/ControlFrames.h"
#include "gui/product/ModulationDestinations.h"
#include "gui/skin/ArchiveImageSource.h"
#include "gui/widgets/Fallback.h"

namespace
{
const juce::Colour screen (0xff2b2929), ink (0xfff8ee9b);
}

Zen_Display::Zen_Display (const juce::Image& image, const juce::String& parameterID,
                          juce::AudioProcessorValueTreeState& parameters)
    : MidiMappable_GUI_Base (static_cast<juce::Component&> (*this)),
      parameterTree (&parameters),
      undoManager (parameters.undoManager),
      parameter (parameters.getParameter (parameterID)),
      strip (image)
{
    if (parameter != nullptr)
    {
        attachment = std::make_unique<tessel::gui::SliderAttachment> (parameter, *this, nullptr);
        range = parameter->getNormalisableRange();
        // One position for each whole step, both ends included: a range of 0 to 12 gives 13. The
        // floor of 1 keeps the frame height division below from dividing by zero.
        positions = std::max (1, (int) (range.end - range.start) + 1);
    }
    else
    {
        setEnabled (false);   // an identifier that names no parameter leaves the display inert
    }
    frameWidth = strip.getWidth();
    frameHeight = strip.getHeight() / positions;
    // The callback ignores the delivered value because buildMenu reads the parameter again through
    // currentChoice.
    if (parameter != nullptr)
        parameterListener.attachToParameter (parameter, [this] (float) { buildMenu(); }, true);
    setName (parameterID);
    dragEnabled = false;
}

// With no parameter the member defaults stand: 5 positions and a range of 0 to 1, so a strip 500
// high gives frames of 100. The owner has to set a range that fits its choices, since the click
// steps are limited to it.
Zen_Display::Zen_Display (const juce::Image& image)
    : MidiMappable_GUI_Base (static_cast<juce::Component&> (*this)), strip (image)
{
    frameWidth = strip.getWidth();
    frameHeight = strip.getHeight() / positions;
    dragEnabled = false;
}

Zen_Display::~Zen_Display()
{
    // The listener lets go of its parameter before the attachment goes.
    parameterListener.attachToParameter (nullptr, nullptr, false);
    attachment.reset();
}

// Reads the parameter rather than the slider, so the tick shows what the parameter holds. An
// unbound display reports 0.
int Zen_Display::currentChoice() const
{
    // Rounded, not truncated: a choice's stored value converted back into the range can
    // land a hair below the whole number.
    return parameter != nullptr ? juce::roundToInt (range.convertFrom0to1 (parameter->getValue())) : 0;
}

void Zen_Display::addChoiceItem (int index, const juce::String& text, int current)
{
    // The id is one above the choice because a popup menu returns 0 when it is dismissed. With a
    // range starting at 0, index 3 becomes choice 3 and id 4, and mouseDown takes the 1 off again.
    // The range must not start below 0, or ids of 0 or less would be taken for a dismissal.
    const int choice = index + (int) range.start;
    menu.addItem (choice + 1, text, true, current == choice);
}

void Zen_Display::buildMenu()
{
    // Cleared before the parameter test, so a call on an unbound display also discards whatever
    // items its owner added.
    menu.clear();
    if (parameter == nullptr)
        return;
    // A parameter that is not discrete gives no value strings; the menu then stays empty and the
    // display works in click mode.
    const auto names = parameter->getAllValueStrings();
    const int current = currentChoice();
    for (int i = 0; i < names.size(); ++i)
        addChoiceItem (i, names[i], current);
}

bool Zen_Display::hasMenuItems() const
{
    // A section header is not a separator, so it counts as an item here.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (! items.getItem().isSeparator)
            return true;
    return false;
}

void Zen_Display::resized()
{
    // On a display 120 wide the hotspot starts at x = 100; one narrower than 20 is hotspot across
    // its whole width.
    const int side = std::min (getWidth(), 20);
    menuHotspot = { getWidth() - side, 0, side, std::min (getHeight(), 20) };
}

void Zen_Display::mouseDown (const juce::MouseEvent& e)
{
    if (! hasMenuItems())
    {
        // Click mode: remember the half; the release steps.
        if (clickEnabled)
        {
            mouseIsDown = true;
            // The halving is in whole pixels: at a height of 45 the limit is 22, and a press at
            // exactly 22 still counts as the upper half.
            pressedLowerHalf = e.position.y > (float) (getHeight() / 2);
            clickedUpperHalf = ! pressedLowerHalf;
        }
        return;
    }

    if (menuHotspot.contains (e.position.roundToInt()) || e.mods.isRightButtonDown())
    {
        // The menu's result arrives later, when the display may already be deleted, so the
        // callback holds a safe pointer instead of a bare this.
        juce::Component::SafePointer<Zen_Display> self (this);
        showPopup ([self] (int result) {
            if (self == nullptr || result <= 0)
                return;
            // A new transaction makes each menu choice an undo step of its own instead of joining
            // it to the change before.
            if (self->undoManager != nullptr)
                self->undoManager->beginNewTransaction();
            self->setValue (result - 1, juce::sendNotificationAsync);
            self->repaint();
        });
        return;
    }

    // Steps on and wraps: in a range of 0 to 12, a value of 3 goes to 4, while 12 gives 13, which
    // is past the end and becomes 0.
    auto next = (double) (int) (getValue() + 1.0);
    if (next > range.end)
        next = range.start;
    setValue (next, juce::sendNotificationAsync);
}

void Zen_Display::mouseUp (const juce::MouseEvent&)
{
    // With a menu the press has already done the work, so stepping here as well would move the
    // value twice.
    if (hasMenuItems())
        return;
    // The pressed state is cleared even when the step is then refused, so it cannot carry over to
    // a later release.
    const bool wasDown = mouseIsDown;
    mouseIsDown = false;
    if (wasDown && clickEnabled && isEnabled() && ! clickStepDisabled)
    {
        const auto stepped = getValue() + (pressedLowerHalf ? 1.0 : -1.0);
        // Click mode stops at the ends instead of wrapping: in a range of 0 to 4, a lower-half
        // click at 4 stays at 4.
        setValue (juce::jlimit ((double) range.start, (double) range.end, stepped), juce::sendNotificationAsync);
        repaint();
    }
    dragNotification.reset();
}

int Zen_Display::getSourceY() const
{
    // Uses the slider's value, which setValue changes at once, so the picture does not wait for
    // the asynchronous notification to reach the parameter.
    return tessel::gui::frames::displaySourceY (range.start, range.end, range.convertTo0to1 ((float) getValue()), frameHeight);
}

void Zen_Display::paint (juce::Graphics& g)
{
    // The frame height is also 0 when the strip has fewer rows than positions, and the drawn form
    // then takes over.
    if (strip.isValid() && frameHeight > 0)
        g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, getSourceY(), frameWidth, frameHeight);
    else
        paintWithoutStrip (g);

    if (isLearning())
    {
        // The inset comes from the width but is taken off the height too. At 200 by 30 it is 20 on
        // each side, which leaves the overlay no height, and the lower limits keep the size from
        // going negative.
        const int inset = juce::roundToInt (0.1f * (float) getWidth());
        const auto area = getLocalBounds().reduced (inset).toFloat();
        paintOverlay (g, { area.getX(), area.getY(), std::max (0.0f, area.getWidth()), std::max (0.0f, area.getHeight()) },
                      0.8f * area.getHeight());
    }
}

void Zen_Display::paintWithoutStrip (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    if (width <= 0 || height <= 0)
        return;
    const float w = (float) width, h = (float) height;
    g.setColour (screen);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);

    g.setColour (ink);
    const juce::PathStrokeType stroke (0.03f * h);
    const auto value = (float) getValue();
    // Each chevron is left out at the end it points to, so at the start of the range just the
    // lower one is drawn.
    if (value != range.start)
    {
        juce::Path up;
        up.startNewSubPath (0.8f * w, 0.2f * h);
        up.lineTo (0.85f * w, 0.1f * h);
        up.lineTo (0.9f * w, 0.2f * h);
        g.strokePath (up, stroke);
    }
    if (value != range.end)
    {
        juce::Path down;
        down.startNewSubPath (0.8f * w, 0.8f * h);
        down.lineTo (0.85f * w, 0.9f * h);
        down.lineTo (0.9f * w, 0.8f * h);
        g.strokePath (down, stroke);
    }
    // The choice whole (a display bound to no parameter shows its menu's ticked item): on
    // one line when it fits, else broken between words, never inside one; a word that does
    // not fit the screen at the display's text height (after the framework's allowed
    // squeeze) makes the text smaller, and so do more lines than the screen holds.
    juce::String text;
    if (parameter != nullptr)
        text = getTextFromValue (getValue());
    else
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().isTicked)
                text = items.getItem().text;
    const auto words = juce::StringArray::fromTokens (text.toUpperCase(), " ", {});
    // Stopping here when there is no text also protects the division by the line count further
    // down.
    if (words.isEmpty())
        return;

    // The text keeps clear of the arrows' column on the right.
    const float arrowsLeft = 0.8f * w - 0.5f * stroke.getStrokeThickness();
    // At 100 by 50 the stroke is 1.5 wide and the arrows begin at 79.25, so the text area runs
    // from x = 6 to 71.25.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (0.06f * w, 0.05f * h)
                          .withRight (arrowsLeft - 0.08f * w);
    constexpr float squeeze = 0.85f;
    // Words may measure up to the area's width divided by the squeeze, about 76.8 for an area of
    // 65.25, because drawing can narrow them to 85 percent. The fit here, the line breaking and
    // the final drawing must share the same factor, or text judged to fit could be cut.
    auto fitted = tessel::gui::fallback::fittedToWidest (font.withHeight (0.5f * h * fontScale), words,
                                                          area.getWidth() / squeeze);

    juce::StringArray lines;
    for (const auto& word : words)
    {
        // Lines are filled greedily: a word joins the last line if the pair still fits when
        // squeezed, otherwise it starts a new one.
        const auto joined = lines.isEmpty() ? word : lines[lines.size() - 1] + " " + word;
        if (! lines.isEmpty() && fitted.getStringWidthFloat (joined) * squeeze <= area.getWidth())
            lines.set (lines.size() - 1, joined);
        else
            lines.add (word);
    }
    // Three lines in an area 45 high allow a height of at most 15. The height can only shrink
    // here, so the line breaks found above still fit.
    fitted.setHeight (std::min (fitted.getHeight(), area.getHeight() / (float) lines.size()));

    g.setFont (fitted);
    const float lineHeight = fitted.getHeight();
    // The block of lines is centred as a whole, then cut down to its first row, which moves down
    // one line height per pass.
    auto row = area.withSizeKeepingCentre (area.getWidth(), lineHeight * (float) lines.size()).withHeight (lineHeight);
    for (const auto& line : lines)
    {
        g.drawFittedText (line, row.toNearestInt(), juce::Justification::centred, 1, squeeze);
        row.translate (0.0f, lineHeight);
    }
}

//==============================================================================
void Zen_Mod_Dest_Display::ModAmountListener::storeValue (float normalisedValue)
{
    // Turns the normalised value into a signed percentage, so 0.5 becomes 0 and 0.75 becomes 50.
    // It is already whole, so the cast to int in the display's callback loses nothing.
    setStoredValue ((float) tessel::gui::frames::modulationPercent (normalisedValue));
}

Zen_Mod_Dest_Display::Zen_Mod_Dest_Display (const juce::Image& image, const juce::String& parameterID,
                                            juce::AudioProcessorValueTreeState& parameters,
                                            const juce::StringArray& amountIDs)
    : Zen_Display (image, parameterID, parameters)
{
    if (parameter != nullptr)
        destinationNames = parameter->getAllValueStrings();
    // The zeros must be in place before a listener is attached: the callbacks write by index, and
    // setting past the end of the array would append instead.
    amounts.insertMultiple (0, 0, positions);
    for (int i = 0; i < positions; ++i)
    {
        // A listener is added even for a choice without an amount parameter, which keeps listener
        // and choice indices equal.
        auto* listener = amountListeners.add (new ModAmountListener());
        // A destination without an amount parameter keeps amount 0 and its plain name.
        if (auto* amountParameter = parameters.getParameter (amountIDs[i]))
            listener->attachToParameter (amountParameter, [this, i] (float amount) {
                amounts.set (i, (int) amount);
                buildMenu();
            }, true);
    }
    // The base constructor could reach just its own buildMenu, so the menu with the amounts is
    // built here.
    buildMenu();
}

Zen_Mod_Dest_Display::~Zen_Mod_Dest_Display()
{
    // The callbacks write to amounts, which is declared after the listeners and so would be
    // destroyed before them. Clearing the listeners here ends the callbacks while the array still
    // exists.
    amountListeners.clear();
}

void Zen_Mod_Dest_Display::buildMenu()
{
    menu.clear();
    const int current = currentChoice();
    for (int i = 0; i < destinationNames.size(); ++i)
        addChoiceItem (i, tessel::gui::frames::destinationItemText (destinationNames[i], amounts[i]), current);
}

namespace Zen_GUI_Helpers
{
Expression_Dest_Display::Expression_Dest_Display (juce::AudioProcessorValueTreeState& parameters)
    : Zen_Mod_Dest_Display (tessel::ArchiveImageSource::shared().getImage ("3D/displays/zentrova3_display_expression_dest.png"),
                            "ExpressionDest", parameters, tessel::gui::destinations::expression)
{
}

Velocity_Dest_Display::Velocity_Dest_Display (juce::AudioProcessorValueTreeState& parameters)
    : Zen_Mod_Dest_Display (tessel::ArchiveImageSource::shared().getImage ("3D/displays/zentrova3_display_velocity_dest.png"),
                            "VelocityDest", parameters, tessel::gui::destinations::velocity)
{
    buildMenu();   // the construction above built the plain form
}

void Velocity_Dest_Display::buildMenu()
{
    menu.clear();
    const int current = currentChoice();
    for (int i = 0; i < destinationNames.size(); ++i)
    {
        if (i == tessel::gui::destinations::firstLegacyVelocityDestination)
        {
            // The separator and header take no choice index, so the ids stay unbroken: with a
            // range starting at 0, choice 13 has id 14.
            menu.addSeparator();
            menu.addSectionHeader ("Zentrova2 Legacy");
        }
        addChoiceItem (i, tessel::gui::frames::destinationItemText (destinationNames[i], amounts[i]), current);
    }
}

Pan_Mode_Display::Pan_Mode_Display (juce::AudioProcessorValueTreeState& parameters)
    : Zen_Display (tessel::ArchiveImageSource::shared().getImage ("3D/displays/zentrova3_display_pan_mode.png"), "PanMode",
                   parameters)
{
}
}
