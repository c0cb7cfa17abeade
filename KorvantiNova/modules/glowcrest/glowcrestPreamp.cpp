/*
 * Brings the stages and voicing filters that the header's channel sections run on into a playable
 * state, and clears them again. preparePreamp works on the record in place and in dependency
 * order: record and signal bank, then supply and diode gate, then the tube sets and their stages,
 * and last the reverb, tone section and filters. OnClearState drops the running state of the
 * family, filters and gate but does not touch the record.
 */
#include "glowcrestPreamp.h"

template <typename T, int Q, typename V1A>
void glowcrestPreamp<T, Q, V1A>::preparePreamp()
{
    PRESET_TARVEXGLOWCREST& r = this->record;
    const float rate = this->getSampleRate();

    this->prepareRecord();
    this->refreshSignalBank();
    this->powerSupply.setup(T(rate), &r.rectifier);
    diodeGate.setup(rate, &r.diodeGate);
    diodeGate.clearState();

    TUBE_SET* const sets[] = {&r.tubeV1A, &r.tubeV1BNoCap, &r.tubeV1BCap, &r.tubeV2A,
                              &r.tubeV2B, &r.tubeV3A,      &r.tubeV3B,    &r.tubeOutputStage};
    // Must follow the supply's setup and precede the stages' setup calls, which are handed these
    // same sets. The count has to match the array.
    this->writeDipVoltage(sets, 8);
    // Repair templates come from a fresh default record, not from the current one, whose values
    // may be the ones needing repair. Each stage gets its template before its setup.
    const PRESET_TARVEXGLOWCREST defaults = this->defaultRecord();
    stageV1A.setRepairTemplate(defaults.tubeV1A);
    stageV1BNoCap.setRepairTemplate(defaults.tubeV1BNoCap);
    stageV1BCap.setRepairTemplate(defaults.tubeV1BCap);
    stageV2A.setRepairTemplate(defaults.tubeV2A);
    stageV2B.setRepairTemplate(defaults.tubeV2B);
    stageV3A.setRepairTemplate(defaults.tubeV3A);
    stageV3B.setRepairTemplate(defaults.tubeV3B);
    stageOutput.setRepairTemplate(defaults.tubeOutputStage);
    stageV1A.setup(rate, &r.tubeV1A);
    stageV1BNoCap.setup(rate, &r.tubeV1BNoCap);
    stageV1BCap.setup(rate, &r.tubeV1BCap);
    stageV2A.setup(rate, &r.tubeV2A);
    stageV2B.setup(rate, &r.tubeV2B);
    stageV3A.setup(rate, &r.tubeV3A);
    stageV3B.setup(rate, &r.tubeV3B);
    stageOutput.setup(rate, &r.tubeOutputStage);

    this->prepareReverb();
    this->prepareToneSection();

    using S = typename glowcrestFamily<T, Q>::FilterSetting;
    // One row per filter, 21 in all; the call below derives the count, so a new row needs no other
    // change here.
    const S filters[] = {
        {&cleanFilter1, 'H', 270, -0.8f, -0.2f},      {&cleanFilter2, 'L', 150, 0.4f, 0},
        {&cleanFilter3, 'L', 575, -1.0f, 0},          {&cleanFilter4, 'L', 180, 1.0f, 0},
        {&cleanFilter5, 'H', 2800, -1.0f, 0},         {&leadFilter1, 'H', 400, -2.2f, -2.395f},
        {&leadFilter2, 'H', 750, -0.9f, 0},           {&leadFilter3, 'H', 9000, 1.8f, 0},
        {&leadFilter4, 'h', 480, 0, 0},               {&leadFilter5, 'l', 2000, 0, -3.25f},
        {&gainBoostOutFilter, 'H', 130, 2.8f, -0.9f}, {&leadFilter6, 'h', 150, 0, 0},
        {&leadFilter7, 'H', 10, -3.0f, 0},            {&leadFilter8, 'H', 3600, -0.65f, 0},
        {&leadFilter9, 'H', 950, 4.4f, -6.15f},       {&leadFilter10, 'L', 120, 0.65f, 0},
        {&leadFilter11, 'H', 6000, -6.0f, 0},         {&leadFilter12, 'H', 2700, -5.9f, -6.73f},
        {&leadFilter13, 'L', 65, 3.3f, 0},            {&postFilter1, 'h', 35, 0, 0},
        {&postFilter2, 'l', 7300, 0, 0},
    };
    this->setupFilters(filters, int(sizeof filters / sizeof filters[0]));
    // These four have no row in the table, so their state is cleared by hand.
    gainBoostInFilter.clearState();
    this->boostFilterA.clearState();
    this->boostFilterB.clearState();
    this->boostFilterC.clearState();
}

template <typename T, int Q, typename V1A>
void glowcrestPreamp<T, Q, V1A>::OnClearState()
{
    glowcrestFamily<T, Q>::OnClearState();
    // Lists 22 filters, the table's 21 plus gainBoostInFilter. A filter added to the class belongs
    // here too, or its old signal would ring on after a clear.
    for (Filter* f : {&cleanFilter1, &cleanFilter2, &cleanFilter3, &cleanFilter4, &cleanFilter5, &leadFilter1,
                      &leadFilter2, &leadFilter3, &leadFilter4, &leadFilter5, &leadFilter6, &leadFilter7,
                      &leadFilter8, &leadFilter9, &leadFilter10, &leadFilter11, &leadFilter12, &leadFilter13,
                      &gainBoostInFilter, &gainBoostOutFilter, &postFilter1, &postFilter2})
        f->clearState();
    diodeGate.clearState();
}

// Three instantiations serve both modules: in double precision the amplifier and the preamplifier
// have the same V1A type and share one, while in float they differ.
template class glowcrestPreamp<float, 0, kwxcTube3<double, 1>>;
template class glowcrestPreamp<double, 1, kwxcTube3<double, 1>>;
template class glowcrestPreamp<float, 0, kwxcTube3<float, 0>>;
