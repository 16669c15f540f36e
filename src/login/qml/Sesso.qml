import QtQuick

// The sex picker: three rows in dark grey.
PickerPanel {
    cardHeight: 61 + 3 * 56 + 8
    rowColor: "#424242"
}
