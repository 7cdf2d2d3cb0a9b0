/*
 * Shows the scan folders as rows, with a small menu on the selected one. Row numbers are indices
 * into the shared folder array, which is edited from outside, so no row text is kept here and
 * refresh has to follow an edit. A selection change first tells the owner through
 * onSelectionChanged, then updates the content, which runs refreshComponentForRow and so moves the
 * menu button to the new row. The menu's actions read the first selected row, so a row must be
 * selected before the popup opens.
 */
#include "browser/directories/DirectoryMenu_List.h"
#include "browser/lookandfeel/PixelRounding.h"

#include "browser/lists/ListRowComponents.h"
#include "browser/lookandfeel/BrowserLookAndFeel.h"
#include "gui/alerts/AlertManager.h"
#include "patches/manager/PatchManager.h"
#include "platform/FileOperations.h"

namespace tessel::upb
{
namespace
{
}

DirectoryMenu_List::DirectoryMenu_List (tessel::gui::SharedPointerHandle<tessel::gui::AlertManager> alerts,
                                        PatchManager& manager, juce::Array<juce::File>& folderList)
    : juce::ListBox ({}, nullptr),
      revealFolder ([] (const juce::File& folder) { return platform::revealInFileManager (folder); }),
      alertManager (std::move (alerts)),
      patchManager (manager),
      folders (folderList),
      icons (sharedRowIcons())
{
    setModel (this);
    setMultipleSelectionEnabled (false);
    initPopup();
}

DirectoryMenu_List::~DirectoryMenu_List()
{
    // This object is its own model, and the model base is destroyed before the ListBox base, so
    // the pointer is cleared while both are still whole.
    setModel (nullptr);
}

void DirectoryMenu_List::initPopup()
{
    popup.target = this;
    popup.addItem ("Show Folder", [this] { showFolder(); });
    popup.addItem ("No. of Files", [this] { showFileCount(); });
}

bool DirectoryMenu_List::isMissing (const juce::File& folder)
{
    return folder.getFullPathName().isEmpty() || ! folder.isDirectory();
}

juce::String DirectoryMenu_List::getRowText (int row) const
{
    if (! juce::isPositiveAndBelow (row, folders.size()))
        return {};
    // The number is the row less one: row 2, the first extra folder, reads "Extra Directory 1".
    const auto label = row == 0 ? factoryLabel : row == 1 ? userLabel : "Extra Directory " + juce::String (row - 1);
    return label + "|  " + folders.getReference (row).getFullPathName();
}

int DirectoryMenu_List::countPatchFiles (const juce::File& folder) const
{
    if (isMissing (folder))
        return 0;
    const auto pattern = patchManager.library != nullptr ? patchManager.library->getFilePattern() : juce::String ("*.xml");
    int count = 0;
    // The walk runs on the calling thread and returns only when the whole tree below the folder
    // has been visited.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, pattern, juce::File::findFiles))
    {
        juce::ignoreUnused (entry);
        ++count;
    }
    return count;
}

void DirectoryMenu_List::showFolder()
{
    const int row = getSelectedRow (0);
    if (! juce::isPositiveAndBelow (row, folders.size()))
        return;
    const auto folder = folders[row];
    if (! isMissing (folder) && revealFolder)
        revealFolder (folder);
}

void DirectoryMenu_List::showFileCount()
{
    const int row = getSelectedRow (0);
    if (! juce::isPositiveAndBelow (row, folders.size()) || ! alertManager)
        return;
    alertManager->showAlert ("Compatible Files Found", juce::String (countPatchFiles (folders[row])), {}, { "Close" });
}

void DirectoryMenu_List::showPopup()
{
    popup.showPopupMenu ([] (int) {});
}

void DirectoryMenu_List::refresh()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, 2 * browserLookAndFeel->getRowHeight()));
    updateContent();
    repaint();
    // An edit can put another folder in the selected row without changing the row number, and the
    // list box reports no selection change then, so the owner is told here in any case.
    if (onSelectionChanged)
        onSelectionChanged();
}

void DirectoryMenu_List::updateFonts()
{
    if (browserLookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, 2 * browserLookAndFeel->getRowHeight()));
    updateContent();
}

void DirectoryMenu_List::resized()
{
    juce::ListBox::resized();
    // The bar is a hundredth of the width; a list too narrow for that to reach one pixel gets the
    // default thickness.
    const int thickness = r (0.01 * getWidth());
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}

void DirectoryMenu_List::backgroundClicked (const juce::MouseEvent&)
{
    deselectAllRows();
}

void DirectoryMenu_List::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if ((e.mods.isPopupMenu() || e.mods.isCtrlDown()) && juce::isPositiveAndBelow (row, folders.size()))
    {
        // The popup's actions look up the selected row, so the clicked row is selected first.
        selectRow (row);
        showPopup();
    }
}

void DirectoryMenu_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (browserLookAndFeel == nullptr || ! juce::isPositiveAndBelow (row, folders.size()))
        return;
    // The text ends short of the row's menu button, so a long path never runs under it.
    const auto button = DirectoryMenu_ListRowComponent::menuButtonBounds (width, height);
    const int textWidth = juce::jmax (0, button.getX() - r (0.2 * height));
    browserLookAndFeel->drawDirectoryRow (row, g, width, height, textWidth, getRowText (row), rowIsSelected,
                                          isMissing (folders.getReference (row)));
}

juce::Component* DirectoryMenu_List::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* component = dynamic_cast<DirectoryMenu_ListRowComponent*> (existing);
    if (component == nullptr)
    {
        // The old component belongs to this method once it is passed in, so one of another type is
        // deleted here. On null both the cast and the delete do nothing.
        delete existing;
        component = new DirectoryMenu_ListRowComponent (*this, row, *icons);
    }
    component->update (row);
    return component;
}

void DirectoryMenu_List::selectedRowsChanged (int)
{
    if (onSelectionChanged)
        onSelectionChanged();
    updateContent();
}

//==============================================================================
DirectoryMenu_ListRowComponent::DirectoryMenu_ListRowComponent (DirectoryMenu_List& listToUse, int rowToShow, BrowserIcons& icons)
    : list (listToUse), row (rowToShow)
{
    const auto& dots = icons.get (4);
    menuButton.setImages (false, true, true, dots, 1.0f, juce::Colour (0xff000000), dots, 1.0f, juce::Colour (0xff555555), dots,
                          1.0f, juce::Colour (0xff000000));
    menuButton.onClick = [this] { list.showPopup(); };
    addChildComponent (menuButton);
    // Presses on the row itself fall through to the list, which selects the row; only the button
    // child takes clicks.
    setInterceptsMouseClicks (false, true);
}

void DirectoryMenu_ListRowComponent::update (int newRow)
{
    row = newRow;
    // getSelectedRow gives -1 without a selection, so the test for row >= 0 keeps a component
    // without a row from matching it.
    menuButton.setVisible (row >= 0 && list.getSelectedRow (0) == row);
    resized();
}

juce::Rectangle<int> DirectoryMenu_ListRowComponent::menuButtonBounds (int w, int h)
{
    // Near the row's right end, as on the collection rows.
    const int m = juce::jmin (w, r (0.04 * w));
    const int c = w - m;
    // The button is as wide as the row is high, or a twentieth of the row's width if that is more,
    // and never starts left of 0. For a row of 500 by 40: the margin is 20, the right edge 480,
    // the width 40 and the top inset 8, giving x 440, y 8, 40 by 24.
    const int s = juce::jmin (c, juce::jmax (h, r (0.05 * w)));
    const int e = r (0.2 * h);
    return { c - s, e, juce::jmax (0, s), juce::jmax (0, h - 2 * e) };
}

void DirectoryMenu_ListRowComponent::resized()
{
    menuButton.setBounds (menuButtonBounds (getWidth(), getHeight()));
}
}
