// A shared library with no plugin data at all.
extern "C" int tarvik_not_a_plugin()
{
    return 1;
}
