#pragma once
// The tone-stack chooser without its window. The choice lists the catalogue
// in row order; the row whose id equals the record's model word is selected
// (none when no row matches). Done and the close box both write the selected
// row's id; with nothing selected the stored id is kept.
#include "kwxEditorProtocol.h"
#include "kwxTonestackCatalogue.h"

struct TONESTACK_SET;

class TweakModuleTonestackCore : public kwxTweakEditorCore
{
public:
    static constexpr int kChoiceId = 10086;
    static constexpr int kDoneId = 10027;
    static constexpr const char* kChoiceTooltip =
        "A \"tonestack\" is a set of tone controls, usually bass, mid and treble.\nMany amp manufacturers use a "
        "standard set of controls with the\nsame behaviour. Each set has a unique tone, and adds to the \noverall "
        "tone of the amp.";

    void setStruct(TONESTACK_SET* set);
    void onChoice(int row); // -1 clears the selection
    // Writes the selected row's id (not its position) into byte 16.
    bool assimilateStruct();

    int selection() const { return m_selection; }
    static int entryCount() { return getTonestackNumber(); }
    static const char* entryName(int row) { return tonestackCatalogue[row].name; }
    static int entryId(int row) { return tonestackCatalogue[row].id; }

    int tweakType() const override;
    void end(kwxEditorEnd how) override; // both ways assimilate

private:
    TONESTACK_SET* m_set = nullptr;
    int m_selection = -1;
};
