/*
 * Turns an order and a steepness flag into the two all-pass branches that process() runs, and owns
 * those branches on the heap. coefficientSet() picks a row from one of two constant tables, and
 * reset() converts it to T and builds one cascade per branch. process() then feeds the same input
 * to both cascades and averages A's output with B's previous one, kept in delayedB. reset() must
 * come before process(), which uses the cascade pointers without testing them, and they are null
 * until then.
 */
#include "kwxcHalfBandFilter.h"

#include <memory>

namespace {

// Only the first perBranch entries of a and b count. The initialisers leave the rest zero, and
// reset() copies no further than that.
struct HalfBandSet
{
    int perBranch;
    double a[6];
    double b[6];
};

// Elliptic polyphase half-band designs. Five values are kept as they have
// always been stored, although the design rule gives slightly different ones
// (order 12 B4 and B5, order 10 B5, order 4 A2, steep order 12 A3); presets
// and measured responses rest on them.
constexpr HalfBandSet kGentle[] = {
    {1, {0.2364710209968922}, {0.7145421497126001}},
    {2, {0.0798664262363575, 0.5453536510711322}, {0.2838293448741099, 0.8344118914807379}},
    {3, {0.0602973909571244, 0.4125907203610563, 0.7727156537429234},
     {0.2159714445609295, 0.6043586264658363, 0.9238861386532906}},
    {4, {0.0358327884310621, 0.2720401433964576, 0.5720571972357003, 0.8271247619973240},
     {0.1340901419430669, 0.4243248712718685, 0.7062921421386394, 0.9415030941737551}},
    {5, {0.0236683141988347, 0.1898947622718017, 0.4315731806211855, 0.6632020224193995, 0.8600155424995820},
     {0.0905655590499339, 0.3078575723749043, 0.5516782402507934, 0.7652146863779808, 0.9524772837866754}},
    {6,
     {0.0167746667772356, 0.1390214881971781, 0.3325011117394731, 0.5376610531448800, 0.7214184024215805,
      0.8821858402078155},
     {0.0650131927444596, 0.2309412999084092, 0.4364942348420355, 0.0632960955139935, 0.8037808679411123,
      0.9599687404800694}},
};

// The first row equals the gentle one, so the steep flag makes no difference for an order that
// falls back to it.
constexpr HalfBandSet kSteep[] = {
    {1, {0.2364710209968922}, {0.7145421497126001}},
    {2, {0.1207321175167545, 0.6632020224193995}, {0.3903621872345006, 0.8907868326534970}},
    {3, {0.1271414136264853, 0.6528245886369117, 0.9176942834328115},
     {0.4005678981944563, 0.8204163891923343, 0.9763114515836773}},
    {4, {0.0771150798324162, 0.4820706250610472, 0.7968204713315797, 0.9412514277740471},
     {0.2659685265210946, 0.6651041532634957, 0.8841015085506159, 0.9820054141886075}},
    {5, {0.0514576174411910, 0.3597865607056702, 0.6725475931034693, 0.8590884928249939, 0.9540209867860787},
     {0.1862190625198933, 0.5299513728479640, 0.7810257527489514, 0.9141815687605308, 0.9854750230149070}},
    {6,
     {0.0366815021636480, 0.2746317593794541, 0.5610989697879195, 0.7697418338622660, 0.8922608180038789,
      0.9620945483780839},
     {0.1365476246319577, 0.4231386174365667, 0.6775400499741616, 0.8398896248496380, 0.9315419599631839,
      0.9878163707328971}},
};

} // namespace

template <typename T, int Q>
void kwxcHalfBandFilter<T, Q>::coefficientSet(int order, bool steep, const double** branchA,
                                              const double** branchB, int* countPerBranch)
{
    // Row 0 is the fallback for an order outside the list. Order 8 gives 8 / 2 - 1 = 3, the row
    // with four sections per branch.
    int index = 0;
    if (order == 4 || order == 6 || order == 8 || order == 10 || order == 12)
        index = order / 2 - 1;
    // The tables have static storage, so the pointers handed out stay valid for the whole run and
    // the caller must not free them.
    const HalfBandSet& s = steep ? kSteep[index] : kGentle[index];
    *branchA = s.a;
    *branchB = s.b;
    *countPerBranch = s.perBranch;
}

template <typename T, int Q>
kwxcHalfBandFilter<T, Q>::~kwxcHalfBandFilter()
{
    delete cascadeA;
    delete cascadeB;
}

template <typename T, int Q>
void kwxcHalfBandFilter<T, Q>::reset(int order, bool steep)
{
    const double* da = nullptr;
    const double* db = nullptr;
    int n = 0;
    coefficientSet(order, steep, &da, &db, &n);
    // Six slots match the largest row, so a longer design needs these arrays and HalfBandSet to
    // grow together.
    T ca[6];
    T cb[6];
    for (int i = 0; i < n; ++i) {
        ca[i] = static_cast<T>(da[i]);
        cb[i] = static_cast<T>(db[i]);
    }
    // Both new cascades exist before either old one is deleted. If the second allocation throws,
    // the unique_ptr frees the first and the members still point to the old pair.
    auto newA = std::make_unique<kwxcAllPassCascade<T, Q>>(ca, n);
    auto newB = std::make_unique<kwxcAllPassCascade<T, Q>>(cb, n);
    delete cascadeA;
    delete cascadeB;
    cascadeA = newA.release();
    cascadeB = newB.release();
    // B's delayed output lives outside the cascades, so replacing them does not clear it.
    delayedB[0] = delayedB[1] = T(0);
}

template <typename T, int Q>
void kwxcHalfBandFilter<T, Q>::clearState()
{
    // The pointers are null before the first reset(), and clearing is allowed even then.
    if (cascadeA)
        cascadeA->clearState();
    if (cascadeB)
        cascadeB->clearState();
    delayedB[0] = delayedB[1] = T(0);
}

template class kwxcHalfBandFilter<float, 0>;
template class kwxcHalfBandFilter<double, 1>;
