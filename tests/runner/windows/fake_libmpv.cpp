// Built as a DLL that the loading tests copy under libmpv's names.
extern "C" __declspec(dllexport) int tarvelion_fake_library()
{
    return 1;
}
