/*
 * Wraps FFTW's real transforms for float and double and converts between its interleaved complex
 * output and the packed real layout. Fftw<T> maps each precision to its library calls, and planFor
 * makes or finds the shared plans for a length under a global lock. Each FFTReal borrows those
 * plans and owns two scratch arrays, which is why transforms need no lock but one object must not
 * be used by two threads at once. An inverse after a forward transform needs rescale to give back
 * the original samples.
 */
#include "FFTReal.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>

#include <fftw3.h>

namespace {

// FFTW's two precisions behind one set of names.
template <typename T>
struct Fftw;

// Plan is a pointer type, so plans can travel as void* and FFTReal.h needs no FFTW header.
template <>
struct Fftw<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static void* alloc(std::size_t bytes) { return fftwf_malloc(bytes); }
    static void release(void* p) { fftwf_free(p); }
    static Plan forward(int n, float* in, Complex* out)
    {
        // FFTW_ESTIMATE picks a plan without timing trials, so planning stays short and leaves the
        // arrays untouched.
        return fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    }
    static Plan inverse(int n, Complex* in, float* out)
    {
        return fftwf_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE);
    }
    static void runForward(void* p, float* in, Complex* out)
    {
        // This form runs a plan on arrays other than those it was made with; FFTW requires them to
        // have the same alignment.
        fftwf_execute_dft_r2c(static_cast<Plan>(p), in, out);
    }
    static void runInverse(void* p, Complex* in, float* out)
    {
        fftwf_execute_dft_c2r(static_cast<Plan>(p), in, out);
    }
    static int alignmentOf(float* p) { return fftwf_alignment_of(p); }
};

template <>
struct Fftw<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static void* alloc(std::size_t bytes) { return fftw_malloc(bytes); }
    static void release(void* p) { fftw_free(p); }
    static Plan forward(int n, double* in, Complex* out)
    {
        return fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    }
    static Plan inverse(int n, Complex* in, double* out)
    {
        return fftw_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE);
    }
    static void runForward(void* p, double* in, Complex* out)
    {
        fftw_execute_dft_r2c(static_cast<Plan>(p), in, out);
    }
    static void runInverse(void* p, Complex* in, double* out)
    {
        fftw_execute_dft_c2r(static_cast<Plan>(p), in, out);
    }
    static int alignmentOf(double* p) { return fftw_alignment_of(p); }
};

// One lock for both precisions: FFTW's planners share global state.
std::mutex& globalPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

struct PlanPair
{
    void* forward = nullptr;
    void* inverse = nullptr;
};

// Plans live as long as the process: building them is the costly part, and a
// plan may be executed by many objects at once on arrays of the same alignment.
template <typename T>
std::map<long, PlanPair>& planCache()
{
    // Allocated and never deleted, so the cache also outlives static objects that are destroyed at
    // exit. Each precision has its own map.
    static auto* cache = new std::map<long, PlanPair>();
    return *cache;
}

template <typename T>
PlanPair planFor(long n)
{
    using F = Fftw<T>;
    // Held across both lookup and planning, so two threads asking for the same new length cannot
    // both build it.
    std::lock_guard<std::mutex> lock(globalPlannerMutex());
    auto& cache = planCache<T>();
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    // Planning arrays come from FFTW's allocator so that every later array from
    // it has the plan's alignment.
    const std::size_t half = static_cast<std::size_t>(n / 2 + 1);
    T* real = static_cast<T*>(F::alloc(sizeof(T) * static_cast<std::size_t>(n)));
    auto* cplx = static_cast<typename F::Complex*>(F::alloc(sizeof(typename F::Complex) * half));
    if (real == nullptr || cplx == nullptr) {
        F::release(real);
        F::release(cplx);
        throw std::bad_alloc();
    }
    PlanPair plans;
    plans.forward = F::forward(static_cast<int>(n), real, cplx);
    plans.inverse = F::inverse(static_cast<int>(n), cplx, real);
    F::release(real);
    F::release(cplx);
    // Thrown before the insertion, so a failed length is not cached and a later call tries again.
    if (plans.forward == nullptr || plans.inverse == nullptr)
        throw std::bad_alloc();
    cache.emplace(n, plans);
    return plans;
}

} // namespace

template <typename T>
std::mutex& FFTReal<T>::plannerMutex()
{
    return globalPlannerMutex();
}

template <typename T>
FFTReal<T>::FFTReal(long length)
    : m_length(length), m_half(length / 2), m_forwardPlan(nullptr), m_inversePlan(nullptr),
      m_real(nullptr), m_complex(nullptr)
{
    using F = Fftw<T>;
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 12 & 11 is 8. The upper
    // limit also keeps the length within the int that planFor passes to FFTW.
    if (length < 2 || length > (1L << 26) || (length & (length - 1)) != 0)
        throw std::invalid_argument("FFTReal: length must be a power of two");
    const PlanPair plans = planFor<T>(length);
    m_forwardPlan = plans.forward;
    m_inversePlan = plans.inverse;
    m_real = static_cast<T*>(F::alloc(sizeof(T) * static_cast<std::size_t>(length)));
    m_complex = static_cast<T*>(F::alloc(sizeof(T) * 2 * static_cast<std::size_t>(m_half + 1)));
    // The destructor does not run when a constructor throws, so whichever array was obtained is
    // released here.
    if (m_real == nullptr || m_complex == nullptr) {
        F::release(m_real);
        F::release(m_complex);
        throw std::bad_alloc();
    }
}

template <typename T>
FFTReal<T>::~FFTReal()
{
    // The plans stay alive, since other objects of this length may be using them.
    Fftw<T>::release(m_real);
    Fftw<T>::release(m_complex);
}

template <typename T>
void FFTReal<T>::do_fft(T f[], const T x[])
{
    using F = Fftw<T>;
    T* in = const_cast<T*>(x); // r2c keeps its input
    // The plan assumes the alignment of FFTW's own memory. A caller's array that differs goes
    // through m_real, at the cost of one copy.
    if (F::alignmentOf(in) != F::alignmentOf(m_real)) {
        std::memcpy(m_real, x, sizeof(T) * static_cast<std::size_t>(m_length));
        in = m_real;
    }
    F::runForward(m_forwardPlan, in, reinterpret_cast<typename F::Complex*>(m_complex));
    const long h = m_half;
    const T* c = m_complex;
    // For N = 8, h is 4: f[0] to f[4] take the real parts 0 to 4, and f[5] to f[7] the negated
    // imaginary parts 1 to 3. The imaginary parts of 0 and 4 are zero for real input and have no
    // slot.
    f[0] = c[0];
    for (long k = 1; k < h; ++k) {
        f[k] = c[2 * k];
        f[h + k] = -c[2 * k + 1];
    }
    f[h] = c[2 * h];
}

template <typename T>
void FFTReal<T>::do_ifft(const T f[], T x[])
{
    using F = Fftw<T>;
    const long h = m_half;
    T* c = m_complex;
    c[0] = f[0];
    // The packed form has no place for this imaginary part or the one at N/2, so both are set to
    // the zero they must be; the scratch still holds values from earlier transforms.
    c[1] = 0;
    for (long k = 1; k < h; ++k) {
        c[2 * k] = f[k];
        c[2 * k + 1] = -f[h + k];
    }
    c[2 * h] = f[h];
    c[2 * h + 1] = 0;
    // c2r overwrites its input, which is our own scratch.
    auto* in = reinterpret_cast<typename F::Complex*>(c);
    // Here the caller's array is the output, so a misaligned one is filled by a copy afterwards.
    if (F::alignmentOf(x) == F::alignmentOf(m_real)) {
        F::runInverse(m_inversePlan, in, x);
    } else {
        F::runInverse(m_inversePlan, in, m_real);
        std::memcpy(x, m_real, sizeof(T) * static_cast<std::size_t>(m_length));
    }
}

template <typename T>
void FFTReal<T>::rescale(T x[]) const
{
    // For N = 8 each sample is multiplied by 0.125, which undoes the factor N left by a forward
    // and inverse pair.
    const T scale = T(1) / static_cast<T>(m_length);
    for (long i = 0; i < m_length; ++i)
        x[i] *= scale;
}

// The member definitions are visible only here, so these two instantiations are what other sources
// link against.
template class FFTReal<float>;
template class FFTReal<double>;
