/*
 * Builds the window around the plugin holder and keeps three sizes in step: the editor's, the
 * content component's and the window's. A size change may start at either end: the editor reports
 * its own resize and the content grows or shrinks around it, or the window is resized and the
 * content passes the remaining room to the editor. Flags in the content component stop one
 * direction from setting off the other. The constrainer takes the frame and the notice off the
 * window's bounds, asks the editor's constrainer, and adds them back. The holder must exist before
 * the content and outlive it.
 */
#include "standalone/StandaloneFilterWindow.h"

#include "processor/plugin/Zentrova3AudioProcessor.h"
#include "standalone/AudioMidiSettingsWindow.h"

namespace tessel
{
StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour,
                                                juce::PropertySet* settings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::Array<PluginInOuts>& channelConfiguration,
                                                const StandalonePluginHolder::DeviceTypesHook& addDeviceTypes)
    : juce::DocumentWindow (title, backgroundColour,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    setLookAndFeel (&lookAndFeel);
    setConstrainer (&decoratorConstrainer);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    // The holder comes first because the content component's constructor takes the processor and
    // the mute value from it.
    holder = std::make_unique<StandalonePluginHolder> (settings, preferredDefaultDeviceName, channelConfiguration,
                                                      addDeviceTypes);

    auto content = std::make_unique<MainContentComponent> (*this);
    // The constrainer keeps a plain pointer; the window takes ownership on the next line and sizes
    // itself to the content.
    decoratorConstrainer.setMainContentComponent (content.get());
    setContentOwned (content.release(), true);

    // A resizable window has a wider frame: it is set before the window is placed, so the
    // place is computed for the window's final size.
    if (auto* editor = holder->getProcessor()->getActiveEditor())
        setResizable (editor->isResizable(), false);

    // On a screen smaller than the editor the constrainer shrinks the window to the user
    // area: the window gets its size first and is then placed for that size, so its whole
    // frame lies inside the user area on a first start too.
    setBoundsConstrained (getBounds());
    setBoundsConstrained (placeWindow (settings, getWidth(), getHeight()));

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    // The order matters from here on: the position and device choice are stored while window and
    // holder still exist, and the content goes before the holder because its destructor reaches
    // the processor through it. The constrainer's pointer is cleared once the content is deleted.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // The look and feel is a member of this class and is destroyed before the base class, which
    // must not keep a pointer to it.
    setLookAndFeel (nullptr);

    storeSettings();
    holder->detachFromPlayer();
    clearContentComponent();
    decoratorConstrainer.setMainContentComponent (nullptr);
    holder = nullptr;
}

juce::Rectangle<int> StandaloneFilterWindow::placeWindow (juce::PropertySet* settings, int width, int height)
{
    // Example with a user area of 1920 by 1080 at the origin and a window of 800 by 600: a stored
    // x of 1500 is pulled back to 1120 (1920 - 800), and without a stored position the window goes
    // to 560, 240.
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (settings != nullptr)
    {
        const auto x = settings->getIntValue (standalonekeys::windowX, unsetPosition);
        const auto y = settings->getIntValue (standalonekeys::windowY, unsetPosition);

        // Both coordinates must be stored; if either equals unsetPosition, the window is centred.
        if (x != unsetPosition && y != unsetPosition)
        {
            if (const auto* display = displays.getDisplayForRect ({ x, y, width, height }))
            {
                const auto area = display->userArea;
                // The inner jmax keeps the upper limit from falling below the lower one when the
                // window is larger than the area; such a window is aligned with the area's left or
                // top edge.
                return { juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - width), x),
                         juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - height), y),
                         width, height };
            }
        }
    }

    // Without a primary display the area stays empty, and the window is centred on the origin.
    juce::Rectangle<int> area;
    if (const auto* primary = displays.getPrimaryDisplay())
        area = primary->userArea;
    return { area.getCentreX() - width / 2, area.getCentreY() - height / 2, width, height };
}

void StandaloneFilterWindow::globalFocusChanged (juce::Component* focusedComponent)
{
    if (focusedComponent != nullptr)
    {
        auto* window = focusedComponent->getTopLevelComponent();
        // Only a window other than this one is remembered; the safe pointer turns null if that
        // window is deleted.
        focusedElsewhere = window != this ? window : nullptr;
        return;
    }

    // The focus left every component of ours: from another window of ours that is gone.
    const auto closed = focusedElsewhere != nullptr && ! focusedElsewhere->isShowing();
    // The focus is also lost when the user switches to another program. The remembered window is
    // then still showing, so closed is false and the focus is not taken back.
    focusedElsewhere = nullptr;
    if (closed && isShowing() && ! isMinimised())
        if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();
}

void StandaloneFilterWindow::storeSettings()
{
    if (auto* settings = holder->getSettings())
    {
        settings->setValue (standalonekeys::windowX, getX());
        settings->setValue (standalonekeys::windowY, getY());
    }
    holder->storeDeviceState();
}

void StandaloneFilterWindow::closeButtonPressed()
{
    // The processor's state is stored before onQuit runs, since onQuit may end the message loop.
    holder->storeProcessorState();
    if (onQuit)
        onQuit();
}

std::unique_ptr<gui::AudioSettingsPage> StandaloneFilterWindow::createAudioSettingsPage()
{
    auto* processor = holder->getProcessor();
    const auto& channels = holder->getChannelConfiguration();
    // The channel count comes from the first bus in that direction, then from the first entry of
    // the channel configuration, and is 0 when there is neither.
    const auto fromBus = [&] (bool isInput)
    {
        if (auto* bus = processor != nullptr ? processor->getBus (isInput, 0) : nullptr)
            return juce::jmax (0, bus->getDefaultLayout().size());
        if (channels.isEmpty())
            return 0;
        return juce::jmax (0, (int) (isInput ? channels.getReference (0).numIns : channels.getReference (0).numOuts));
    };

    return std::make_unique<gui::AudioMidiSettingsWindow> (*holder, holder->getDeviceManager(), fromBus (true),
                                                           fromBus (false));
}

StandaloneFilterWindow::MainContentComponent* StandaloneFilterWindow::getMainContentComponent() const
{
    return dynamic_cast<MainContentComponent*> (getContentComponent());
}

//==============================================================================
void StandaloneFilterWindow::DecoratorConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                const juce::Rectangle<int>& previousBounds,
                                                                const juce::Rectangle<int>& limits,
                                                                bool isStretchingTop, bool isStretchingLeft,
                                                                bool isStretchingBottom, bool isStretchingRight)
{
    // Either pointer may be missing: the content is set late and cleared in the window's
    // destructor, and an editor may have no constrainer. The base class's rules then apply.
    auto* editorConstrainer = contentComponent != nullptr ? contentComponent->getEditorConstrainer() : nullptr;

    if (editorConstrainer == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                       isStretchingLeft, isStretchingBottom, isStretchingRight);
    }
    else
    {
        const auto requested = bounds;
        // Example: with a frame of 1 at the left, right and bottom, a title bar of 25 and the
        // notice of 30, a window of 802 by 656 is checked as an editor of 800 by 600.
        const auto border = contentComponent->computeBorder();
        auto inner = border.subtractedFrom (bounds);
        editorConstrainer->checkBounds (inner, border.subtractedFrom (previousBounds), limits, isStretchingTop,
                                        isStretchingLeft, isStretchingBottom, isStretchingRight);
        // Only the size is taken from the editor's constrainer; any shift of the position it made
        // is dropped, and the steps below set the position.
        bounds = border.addedTo (inner).withPosition (requested.getPosition());
    }

    // The constrainer may have changed the size, so the edge opposite the dragged one is put back.
    // Example: the top edge is dragged, the previous bottom is 700 and the allowed height is 500,
    // so y becomes 200. With both or neither of a pair stretching, the requested position stays.
    if (isStretchingTop && ! isStretchingBottom)
        bounds.setPosition (bounds.getX(), previousBounds.getBottom() - bounds.getHeight());
    else if (isStretchingBottom && ! isStretchingTop)
        bounds.setPosition (bounds.getX(), previousBounds.getY());

    if (isStretchingLeft && ! isStretchingRight)
        bounds.setPosition (previousBounds.getRight() - bounds.getWidth(), bounds.getY());
    else if (isStretchingRight && ! isStretchingLeft)
        bounds.setPosition (previousBounds.getX(), bounds.getY());

    // This runs after the opposite edges are back in place, because the room is measured from
    // them.
    if (isStretchingTop || isStretchingLeft || isStretchingBottom || isStretchingRight)
        keepDraggedEdgesInside (bounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
    else if (! limits.isEmpty())
        shrinkToRoom (bounds, limits.getWidth(), limits.getHeight(), false, false);   // a window placed or moved
}

void StandaloneFilterWindow::DecoratorConstrainer::keepDraggedEdgesInside (juce::Rectangle<int>& bounds,
                                                                           const juce::Rectangle<int>& limits,
                                                                           bool isStretchingTop, bool isStretchingLeft,
                                                                           bool isStretchingBottom,
                                                                           bool isStretchingRight) const
{
    // The room from each edge that stays (the left and top one unless dragged) to the edge of
    // the user area the window grows towards. A size past it shrinks back, so the title
    // bar's buttons stay on the screen.
    if (limits.isEmpty() || limits.contains (bounds))
        return;

    // Example for an area from 0 to 1000: a window at x 200 dragged by its right edge has room for
    // 800, while one whose right edge stays at 900 and is dragged by its left has room for 900.
    // When only the height is dragged, the width is still checked against the room to the right of
    // the left edge.
    const auto roomX = isStretchingLeft && isStretchingRight ? limits.getWidth()
                     : isStretchingLeft                      ? bounds.getRight() - limits.getX()
                                                             : limits.getRight() - bounds.getX();
    const auto roomY = isStretchingTop && isStretchingBottom ? limits.getHeight()
                     : isStretchingTop                       ? bounds.getBottom() - limits.getY()
                                                             : limits.getBottom() - bounds.getY();
    shrinkToRoom (bounds, roomX, roomY, isStretchingLeft && ! isStretchingRight, isStretchingTop && ! isStretchingBottom);
}

void StandaloneFilterWindow::DecoratorConstrainer::shrinkToRoom (juce::Rectangle<int>& bounds, int roomX, int roomY,
                                                                 bool keepRight, bool keepBottom) const
{
    // Both sides by the same factor when the editor keeps its proportions; never below the
    // editor's smallest size.
    if (bounds.getWidth() <= roomX && bounds.getHeight() <= roomY)
        return;

    const auto border = contentComponent != nullptr ? contentComponent->computeBorder() : juce::BorderSize<int>();
    auto* editorConstrainer = contentComponent != nullptr ? contentComponent->getEditorConstrainer() : nullptr;
    const auto inner = border.subtractedFrom (bounds);
    // The frame is taken off the room as well, so that editor size is compared with editor room;
    // at least 1 is kept in case the frame alone fills the room.
    const auto innerRoomX = juce::jmax (1, roomX - border.getLeftAndRight());
    const auto innerRoomY = juce::jmax (1, roomY - border.getTopAndBottom());

    auto width = juce::jmin (inner.getWidth(), innerRoomX);
    auto height = juce::jmin (inner.getHeight(), innerRoomY);
    // An aspect ratio of 0 means that the proportions are free, so each side is then cut on its
    // own. The check for an empty size keeps the scale from dividing by zero.
    if (editorConstrainer != nullptr && editorConstrainer->getFixedAspectRatio() > 0.0 && ! inner.isEmpty())
    {
        // Example: an editor of 800 by 600 with room for 400 by 450 gets the smaller factor, 0.5,
        // and becomes 400 by 300. The limit of 1.0 means this step never enlarges, and the casts
        // round down so the result stays within the room.
        const auto scale = juce::jmin ((double) innerRoomX / inner.getWidth(), (double) innerRoomY / inner.getHeight(), 1.0);
        width = (int) (inner.getWidth() * scale);
        height = (int) (inner.getHeight() * scale);
    }
    if (editorConstrainer != nullptr)
    {
        // The minimum is applied last and wins over the room, so the window can remain larger than
        // the area.
        width = juce::jmax (width, editorConstrainer->getMinimumWidth());
        height = juce::jmax (height, editorConstrainer->getMinimumHeight());
    }

    // Both edges are read before setSize, which moves them. Example: right is 900 and the width
    // shrinks to 500, so keepRight sets x to 400.
    const auto right = bounds.getRight(), bottom = bounds.getBottom();
    bounds.setSize (width + border.getLeftAndRight(), height + border.getTopAndBottom());
    if (keepRight)
        bounds.setX (right - bounds.getWidth());
    if (keepBottom)
        bounds.setY (bottom - bounds.getHeight());
}

//==============================================================================
StandaloneFilterWindow::MainContentComponent::NotificationArea::NotificationArea (juce::Button::Listener* listener)
    : notification ("notification", "Audio input is muted to avoid feedback loop"),
      settingsButton ("Settings...")
{
    // An opaque component must fill its whole area; paint does so with a one-pixel line at the
    // bottom and the background above it.
    setOpaque (true);
    notification.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    settingsButton.addListener (listener);
    addAndMakeVisible (notification);
    addAndMakeVisible (settingsButton);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    auto r = getLocalBounds();
    g.setColour (juce::Colour (0xffb8860b));
    g.fillRect (r.removeFromBottom (1));
    g.setColour (juce::Colour (0xfffafad2));
    g.fillRect (r);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::resized()
{
    // At the notice's height of 30 the margin leaves 20 for the label and the button.
    auto r = getLocalBounds().reduced (5);
    settingsButton.setBounds (r.removeFromRight (70));
    notification.setBounds (r);
}

StandaloneFilterWindow::MainContentComponent::MainContentComponent (StandaloneFilterWindow& window)
    : owner (window), notification (this)
{
    auto& holder = *owner.getStandaloneHolder();
    auto* processor = holder.getProcessor();

    // The editor is owned here in either case; a processor without one gets JUCE's generic editor.
    if (processor->hasEditor())
        editor.reset (processor->createEditorIfNeeded());
    else
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (*processor);

    // From here on this value shares its source with the holder's, so a change made there reaches
    // valueChanged once the listener is added.
    inputMutedValue.referTo (holder.getMuteInputValue());

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        fitToEditor();
        addAndMakeVisible (editor.get());

        auto* instrument = dynamic_cast<Zentrova3AudioProcessor*> (processor);
        if (instrument != nullptr && instrument->userSettings != nullptr)
            keyboardChannel = std::make_unique<ScreenKeyboardChannel> (*editor, *instrument->userSettings);
    }

    // Added without being shown; inputMutedChanged decides about that at the end of the
    // constructor.
    addChildComponent (notification);

    // Where no feedback loop is possible, the value is not listened to and the notice stays hidden
    // even if the input is muted.
    if (holder.getProcessorHasPotentialFeedbackLoop())
    {
        inputMutedValue.addListener (this);
        shouldShowNotification = (bool) inputMutedValue.getValue();
    }

    inputMutedChanged (shouldShowNotification);
}

StandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    // The keyboard channel holds a reference to the editor, so it goes first. The listener is then
    // removed and the processor told, both while the editor still exists.
    keyboardChannel = nullptr;
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        owner.getStandaloneHolder()->getProcessor()->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

juce::ComponentBoundsConstrainer* StandaloneFilterWindow::MainContentComponent::getEditorConstrainer() const
{
    return editor != nullptr ? editor->getConstrainer() : nullptr;
}

// The notice counts as part of the frame, so the constrainer can treat whatever is left as the
// editor's own area.
juce::BorderSize<int> StandaloneFilterWindow::MainContentComponent::computeBorder() const
{
    const auto outer = owner.getContentComponentBorder();
    return { outer.getTop() + (shouldShowNotification ? noticeHeight : 0), outer.getLeft(), outer.getBottom(),
             outer.getRight() };
}

juce::Rectangle<int> StandaloneFilterWindow::MainContentComponent::editorSizeInHere() const
{
    // The conversion includes the editor's transform: an editor of 800 by 600 scaled by 1.5 takes
    // up 1200 by 900 here. The editor must not be null.
    return getLocalArea (editor.get(), editor->getLocalBounds());
}

void StandaloneFilterWindow::MainContentComponent::resized()
{
    auto r = getLocalBounds();
    notification.setVisible (shouldShowNotification);
    if (shouldShowNotification)
        notification.setBounds (r.removeFromTop (noticeHeight));

    if (editor == nullptr)
        return;

    // A component's position is applied before its transform, so the wanted place is converted
    // back. Example: below a notice of 30 at a scale of 1.5, the editor's y is 20.
    const auto topLeft = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
    const auto position = topLeft.roundToInt();

    // While fitToEditor runs, the size comes from the editor, which is therefore only moved;
    // resizing it here would feed the change back to its source.
    if (preventResizingEditor)
    {
        editor->setTopLeftPosition (position);
        return;
    }

    // The room is converted to the editor's own units, so 1200 by 900 at a scale of 1.5 becomes
    // 800 by 600, and the editor's constrainer has the last word on it.
    const auto area = editor->getLocalArea (this, r.toFloat()).withPosition (topLeft).toNearestInt();
    editor->setBoundsConstrained (area);
}

void StandaloneFilterWindow::MainContentComponent::valueChanged (juce::Value& value)
{
    inputMutedChanged ((bool) value.getValue());
}

void StandaloneFilterWindow::MainContentComponent::buttonClicked (juce::Button*) {}

void StandaloneFilterWindow::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The bounds are read before fitToEditor, which resizes the content and with it the window;
    // keepWindowOnScreen needs the old ones to tell growth from shrinking.
    const auto windowBefore = owner.getBounds();
    fitToEditor();
    if (wasResized)
        keepWindowOnScreen (windowBefore);
}

void StandaloneFilterWindow::MainContentComponent::keepWindowOnScreen (juce::Rectangle<int> windowBefore)
{
    // The editor's own resize corner grows the window without asking the window's
    // constrainer, and without a window manager nothing else stops it at the screen's edge:
    // a window that grew past the user area is taken back as a drag of its bottom-right
    // corner would be.
    const auto now = owner.getBounds();
    // Taking the window back resizes the editor, which calls this method again through
    // componentMovedOrResized; the flag ends that second round. A window that grew in neither
    // direction is left alone.
    if (keepingWindowOnScreen || ! owner.isOnDesktop() || owner.getConstrainer() == nullptr
        || (now.getWidth() <= windowBefore.getWidth() && now.getHeight() <= windowBefore.getHeight()))
        return;

    // The display is looked up for the old bounds, because the grown window may already reach onto
    // a neighbouring one.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (windowBefore);
    if (display == nullptr || display->userArea.contains (now))
        return;

    const juce::ScopedValueSetter<bool> once (keepingWindowOnScreen, true);
    // The last two flags mark the bottom and right edges as dragged, so checkBounds keeps the
    // top-left corner and shrinks the window towards it.
    owner.getConstrainer()->setBoundsForComponent (&owner, now, false, false, true, true);
}

void StandaloneFilterWindow::MainContentComponent::inputMutedChanged (bool newInputMutedValue)
{
    // The flag is set before setSize, because resized and computeBorder read it. Example: an
    // editor of 800 by 600 makes the content 630 high with the notice; resized takes the 30 off
    // again and the editor keeps its size.
    shouldShowNotification = newInputMutedValue;
    notification.setVisible (shouldShowNotification);

    if (editor != nullptr)
    {
        const auto size = editorSizeInHere();
        setSize (size.getWidth(), size.getHeight() + (shouldShowNotification ? noticeHeight : 0));
    }
}

void StandaloneFilterWindow::MainContentComponent::fitToEditor()
{
    // The setter restores the previous value, not simply false, so a nested call, made when
    // resized moves the editor, leaves the outer call's protection in place.
    const juce::ScopedValueSetter<bool> keepEditorSize (preventResizingEditor, true);
    const auto size = editorSizeInHere();
    setSize (size.getWidth(), size.getHeight() + (shouldShowNotification ? noticeHeight : 0));
}
}
