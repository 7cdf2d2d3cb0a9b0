#pragma once

// The table editor's window as the front panel sees it: a movable, resizable panel inside
// the front panel (not a desktop window) that scales its TableEditor to its width, keeps
// the aspect ratio and stays inside its parent, with a drop shadow, a draggable top strip
// and a close button that hides it (the front panel then keeps the editor's GUI state and
// deletes the window). Its size is kept in the user settings ("tableEditorWidth",
// "tableEditorHeight"); a missing, zero or unset size opens the default three quarters of
// the design size. Message thread only.

#include "gui/widgets/DrawableButton.h"
#include "gui/widgets/MacroDraggable.h"
#include "tableeditor/TableEditor.h"

class TableEditorWindow : public juce::Component
{
public:
    explicit TableEditorWindow (tessel::InstrumentContext& context);
    ~TableEditorWindow() override;

    // Keeps the window inside its parent.
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
        // The rule for the window in a parent of that size.
        static juce::Rectangle<int> constrainInParent (juce::Rectangle<int> bounds, int parentWidth, int parentHeight);

        juce::Component* window = nullptr;
    };

    // The top strip: dragging it moves the window through the constrainer.
    class DraggableRegion : public tessel::tables::ClickableArea
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        juce::ComponentBoundsConstrainer* constrainer = nullptr;

    private:
        juce::ComponentDragger dragger;
    };

    // The window's drop shadow: a rounded rectangle's shadow, margin 2 % of the width.
    class ShadowImageComponent_ : public juce::Component,
                                  public juce::ComponentListener
    {
    public:
        explicit ShadowImageComponent_ (juce::Component& window);
        ~ShadowImageComponent_() override;
        void componentMovedOrResized (juce::Component&, bool, bool) override;
        void componentVisibilityChanged (juce::Component&) override;
        void paint (juce::Graphics&) override;

    private:
        juce::Component::SafePointer<juce::Component> target;
        juce::Image image;
    };

    // The window size for the stored settings and the image size: the stored size, or
    // three quarters of the image when the stored one is unset (-1), missing or zero.
    static juce::Point<int> initialSize (const juce::var& storedWidth, const juce::var& storedHeight, int imageWidth,
                                         int imageHeight);

    TableEditor& getTableEditor() noexcept { return editor; }
    // Shows the page as its page button's click does.
    void selectPage (int index);

    Constrainer& getConstrainer() noexcept { return constrainer; }
    juce::ResizableCornerComponent& getResizer() noexcept { return resizer; }
    DraggableRegion& getDraggableRegion() noexcept { return dragRegion; }
    ShadowImageComponent_* getShadow() const noexcept { return shadow.get(); }
    int getImageWidth() const noexcept { return imageWidth; }
    int getImageHeight() const noexcept { return imageHeight; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    tessel::gui::DrawableButton closeButton;

private:
    std::shared_ptr<juce::ValueTree> userSettings;
    Constrainer constrainer;
    DraggableRegion dragRegion;
    juce::ResizableCornerComponent resizer { this, &constrainer };
    std::unique_ptr<ShadowImageComponent_> shadow;
    int imageWidth = 0, imageHeight = 0;
    TableEditor editor;
};
