// Built from every object of the layers below the window, with Qt Core and Qt Serial Port only
// (tests/layers.cmake): a widget symbol used in any of them leaves this program unlinkable.
int main() {
    return 0;
}
