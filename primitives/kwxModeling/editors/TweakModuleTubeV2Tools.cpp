// The tube editor's analysis tools. Each builds a private stage from the
// record as it stands (edits not applied yet included) and never touches the
// running one.
#include "TweakModuleTubeV2.h"

#include <wx/choice.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <memory>

#include "II_miscCoreAccess.h"
#include "kwxAutoGraph.h"
#include "kwxBodeFlogger.h"
#include "kwxBodeWindows.h"
#include "kwxTubeTransferPlot.h"
#include "kwxTweakEditorTable.h"
#include "kwxTweakList.h"
#include "kwxcTube3.h"
#include "ulxLog.h"

// The measuring dialogs on one private stage, where the program links them;
// without them the two buttons go through the editor table.
void kwxShowSineWaveResponse(wxWindow* parent, II_miscCoreAccess* module, kwxcTube3<float, 0>* stage)
    __attribute__((weak));
void kwxShowTransientResponse(wxWindow* parent, II_miscCoreAccess* module, kwxcTube3<float, 0>* stage)
    __attribute__((weak));

namespace {
kwxBodeDisplay* g_bodeDisplay = nullptr;

float moduleRate(II_miscCoreAccess* module)
{
    return module != nullptr ? module->getSampleRate() : 44100.0f;
}
} // namespace

void kwxSetTubeBodeDisplay(kwxBodeDisplay* display)
{
    g_bodeDisplay = display;
}

void TweakModuleTubeV2::OnButtonTransferClick(wxCommandEvent&)
{
    TUBE_SET* record = m_core.record();
    if (record == nullptr)
        return;
    m_core.onCharacter(m_character->GetSelection());
    assimilateStruct();
    const kwxTransferPlot plot = kwxTubeTransferPlot(*record, moduleRate(m_module), wxLog::IsEnabled());

    kwxAutoGraph graph(this, wxID_ANY, wxString::FromUTF8(plot.caption.c_str()), wxDefaultPosition,
                       wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    kwxGraph& g = *graph.graph;
    g.xMin[0] = static_cast<float>(plot.xMin);
    g.xMax[0] = static_cast<float>(plot.xMax);
    g.alinearityX[0] = -1.0f;
    g.yMin[0] = static_cast<float>(plot.yMin);
    g.yMax[0] = static_cast<float>(plot.yMax);
    g.setUnitX(wxString::FromUTF8(plot.xUnit.c_str()), 0);
    g.setUnitY(wxString::FromUTF8(plot.yUnit.c_str()), 0);
    g.templateDirty = true;
    for (const kwxTransferLine& line : plot.lines) {
        // Axis 0 marks the point on the curve; any other axis is a text line.
        graph.annotate(static_cast<float>(line.x), static_cast<float>(line.y), wxString::FromUTF8(line.text.c_str()),
                       false, line.marker ? 0 : 2);
    }
    // Its four lines would otherwise run over the plot's top right corner.
    g.makeRoomForLegend(static_cast<int>(plot.lines.size()));
    g.setData(plot.curve.data(), kwxTransferPlot::kPoints, REFRESH_LATER, 0, *wxBLACK, 0);
    graph.ShowModal();
}

void TweakModuleTubeV2::OnButton2Click(wxCommandEvent&)
{
    TUBE_SET* record = m_core.record();
    if (record == nullptr)
        return;
    m_core.onCharacter(m_character->GetSelection());
    assimilateStruct();
    kwxBodeFlogger<double, 1> flogger;
    flogger.setupSweep(32768, 0.001);
    {
        wxBusyCursor busy;
        kwxTubeBodeMeasure(*record, flogger, flogger.N);
    }
    kwxBodeWindows windows(this);
    kwxBodeDisplay* display = g_bodeDisplay != nullptr ? g_bodeDisplay : &windows;
    flogger.displayPlot(display, kwxTubeBodeRun::kSampleRate, kwxTubeBodeRun::kTitle);
}

void TweakModuleTubeV2::openStageDialog(int type, const char* caption)
{
    TUBE_SET* record = m_core.record();
    if (record == nullptr)
        return;
    auto stage = std::make_unique<kwxcTube3<float, 0>>();
    stage->setup(moduleRate(m_module), record);
    // The measuring dialog sends its signal through this stage, not the module.
    auto direct = type == kwxTweakList::kOscilloscope ? &kwxShowSineWaveResponse : &kwxShowTransientResponse;
    if (direct != nullptr) {
        direct(this, m_module, stage.get());
        return;
    }
    TWEAK_PARAM entry;
    entry.type = type;
    entry.label = caption;
    entry.record = record;
    entry.processor = stage.get();
    entry.instances = 1;
    kwxTweakEditorContext context;
    context.parent = this;
    context.entry = &entry;
    context.module = m_module;
    if (!kwxOpenTweakEditor(type, context))
        KWX_LOG(ULX_LOG_STATUS, "No editor for component type %d: \"%s\" opens nothing", type, caption);
}

void TweakModuleTubeV2::OnButtonOscilloscopeClick(wxCommandEvent&)
{
    openStageDialog(kwxTweakList::kOscilloscope, "Sine wave response");
}

void TweakModuleTubeV2::OnButtonTransientClick(wxCommandEvent&)
{
    openStageDialog(kwxTweakList::kTransient, "Transient response");
}
